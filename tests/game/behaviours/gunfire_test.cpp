// The narrow-box hit test and the class-11 streaks on the real heap, object
// lists, matrices and maths: which character a beam strikes, how bolts fly
// and arrive, the gun's rhythm and its player aim with ricochets, the
// ribbon's vertices and commands, and the identity exchange message; the
// stray shots' bolts and ground hits; the strafing fires' slots, aim, shots,
// sprites and sounds; tracers, volleys and attachment guns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/matrix.h"
#include "game/hud/vectors.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/attachment_guns.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/characters/turning.h"
#include "game/chardraw/attachments.h"
#include "game/collision/height_queries.h"
#include "game/collision/segment_test.h"
#include "game/collision/world.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/fire_effects/impact_effects.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "gunfire_fixture.h"
#include "support/length_spy.h"

namespace gunfire_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace sk = game::streak;

// Helpers for the class-11 objects, which are both flying bolts and the guns that make them. A
// test makes one through the real spawn routine, sets fields such as the drawn flag by hand, and
// then calls the update directly, so each call is one tick of that object alone and the others in
// the list stand still.
class StreakBolts : public test::GunfireFixture {
protected:
    // class11_spawn_facing with the 28 words; the newest class-11 object.
    vaddr spawn(const std::vector<uint32_t>& words) {
        std::vector<uint32_t> w = words;
        // The routine takes 28 words, and the ones a test leaves out become 0. By position they
        // are: start at 1 to 3, target at 4 to 6, speed 7, arrival radius 8, half width 9, length
        // 10, life 11, sprite 12, owner 16, impact kind 20, attack 21. Words 22 to 27, the muzzle
        // and the aim, stay zero for a bolt.
        w.resize(28, 0);
        game::call_function(rdram, &ctx, game::class11_spawn_facing, w.data(), 28);
        const auto l = list(11);
        // Objects are linked in at the head of their list, so the front is the one just made. An
        // empty list gives 0, which the callers compare against before they touch any field.
        return l.empty() ? 0 : l.front();
    }
    // A bolt from the origin straight along z, half width 4, length 100, life 600, sprite 7. With
    // an arrival radius of 0 it flies past its target, and with a positive one it stops there and
    // makes an impact of the given kind.
    vaddr bolt(float z_to, float speed, float arrival, uint32_t kind = 0, uint32_t attack = 0, uint32_t owner = 0) {
        const auto f = float_bits;
        return spawn({0, f(0.0f), f(0.0f), f(0.0f), f(0.0f), f(0.0f), f(z_to), f(speed), f(arrival), f(4.0f), f(100.0f),
                      600, 7, 0, 0, 0, owner, 0, 0, 0, kind, attack});
    }
    void update(vaddr s) { call(game::streak_update, s); }
    // The object's first byte is its class, so a freed object shows itself by no longer reading
    // 11. The address must not be handed to another spawn before this check, or the new object
    // would answer for the old one.
    bool alive(vaddr s) { return read_u8(s) == 11; }
};

TEST_F(StreakBolts, BeamHitsTheNearestLiveCharacterInsideTheBox) {
    const vaddr attacker = character(0, 0, 0, 50);
    // The owner byte counts from one, leaving 0 for no owner: 8 names slot 7. The character
    // standing there at z = -200 would be the nearest in the beam if its ownership did not rule it
    // out.
    write_u8(attacker + 0x124, 8);  // owned by slot 7
    write_u16(attacker + 0x76, 0x1234);
    character(3, 0, 0, -500);
    write_u8(character(4, 0, 0, -300) + 0x1CA, 0);   // dead
    write_u8(character(5, 0, 0, -250) + 0x125, 1);   // in a hit reaction
    character(7, 0, 0, -200);                        // the attacker's owner
    character(9, 3, 0, -0.5f);                       // depth below one unit
    character(10, 30, 0, -100);                      // beside the box
    const vaddr wide = character(11, 30, 0, -400);   // beside it, but wide enough
    // Slots 10 and 11 both stand 30 to the side. The word of 25 at +0xD2 widens the test for slot
    // 11, so it is struck at z = -400 while slot 10, nearer at -100 but with no width, is missed.
    write_u16(wide + 0xD2, 25);
    write_u8(game::character_data::current_slot, 6);
    // One look from the origin to z = -1000 with attack number 18. The calls are cleared first so
    // that each look is judged on its own strike. The skip argument is a slot number, with -1
    // skipping nobody. The first look passes 0, which is the attacker's own slot.
    const auto look = [&](vaddr who, int32_t skip) {
        neighbours.clear_calls();
        return call(game::area_attack_look, who, float_bits(0.0f), float_bits(0.0f), float_bits(0.0f), float_bits(0.0f),
                    float_bits(0.0f), float_bits(-1000.0f), static_cast<uint32_t>(skip), 18u);
    };
    neighbours.fake(fn::area_attack_at, 0x40u);
    // What the attack service returns, 0x40 here, is handed back as the look's own result. A look
    // that strikes nobody returns 0 without calling the service, as the last look of the test
    // shows.
    EXPECT_EQ(U32(look(attacker, 0)), 0x40u);
    auto hits = made(fn::area_attack_at);
    ASSERT_EQ(hits.size(), 1u);
    // Of the ten characters, two are left to choose from after the exclusions, slot 3 at 500 and
    // slot 11 at 400 along the beam. The nearer wins although its slot number is higher, so the
    // choice goes by distance and not by the order of the slots.
    EXPECT_EQ(hits[0].words({"x", "y", "z"}), (std::vector<uint32_t>{float_bits(30.0f), float_bits(0.0f), float_bits(-400.0f)}))
        << "slot 11 is the nearest one that fits";
    EXPECT_EQ(hits[0].u32("number"), 18u);
    EXPECT_EQ(word(hits[0], 4), 6u) << "the current slot launches the attack";
    EXPECT_EQ(read_u16(wide + 0x76), 0x1234) << "the victim takes the attacker's facing";

    write_u16(slot(3) + 0x76, 0x0777);
    // With no attacker there is no owner to spare, so slot 7 at 200 becomes a candidate. Slot 11
    // is excluded by the skip argument, and of slots 7 and 3 the nearer is 7.
    look(0, 11);
    hits = made(fn::area_attack_at);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].f32("z"), -200.0f) << "without an attacker its owner may be hit; slot 11 is skipped";
    EXPECT_EQ(read_u16(slot(7) + 0x76), 0) << "nothing copied without an attacker";

    // Clearing the life byte of the three remaining candidates leaves the box without a live one,
    // so even a look that skips nobody finds nothing.
    write_u8(slot(7) + 0x1CA, 0);
    write_u8(slot(3) + 0x1CA, 0);
    write_u8(wide + 0x1CA, 0);
    EXPECT_EQ(U32(look(0, -1)), 0u);
    EXPECT_TRUE(made(fn::area_attack_at).empty());
}

TEST_F(StreakBolts, CreationTakesTextureCoordinatesFromTheSpriteAndClearsColours) {
    write_u32(game::streak_data::sprite_header_table + 4 * 7, headers);
    // The sprite is 16 wide and 8 high. Texture coordinates carry five fraction bits and start at
    // 0x2000, and the far edge is the size less one texel: 15 x 32 = 0x1E0 gives 0x21E0, and 7 x
    // 32 = 0xE0 gives 0x20E0.
    write_u16(headers + 6, 16);
    write_u16(headers + 8, 8);
    const vaddr s = bolt(-1000.0f, 10.0f, 5.0f);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s + game::listed_object::tag.offset), game::listed_object::untagged) << "tied to no scene";
    EXPECT_EQ(read_u8(s + game::listed_object::group.offset), 0u);
    // A streak owns two blocks of four vertices, 64 bytes each, and the frame's parity selects the
    // one a draw fills with positions. Texture coordinates are written at creation, so both blocks
    // need them or every other frame would show a wrong texture.
    for (uint32_t b = 0; b < 2; b++) {
        const uint16_t st[4][2] = {{0x21E0, 0x2000}, {0x21E0, 0x20E0}, {0x2000, 0x2000}, {0x2000, 0x20E0}};
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr at = s + sk::vertices + 64 * b + 16 * v;
            EXPECT_EQ(read_u16(at + 8), st[v][0]) << b << v;
            EXPECT_EQ(read_u16(at + 10), st[v][1]) << b << v;
            EXPECT_EQ(read_u32(at + 12), 0u) << "colours cleared";
        }
    }
    // The countdown of 1 makes the bolt visible, since a streak with 0 is treated as hidden. The
    // required animation is -1 although the word handed in was 0, so this bolt is not tied to an
    // animation of an owner.
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + sk::countdown)), 1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + sk::required_anim)), -1);
    EXPECT_NEAR(read_f32(s + sk::yaw), 0.0f, 1e-6f);
    EXPECT_EQ(read_u8(s + sk::drawn), 0);

    // A gun without an owner is freed at once.
    const size_t before = list(11).size();
    const auto f = float_bits;
    // The owner is 0 here. A gun takes its muzzle from its owner's joints, so without an owner it
    // cannot fire, and it is freed during its creation. The list is therefore as long after the
    // call as before it.
    game::call(rdram, &ctx, game::class11_spawn_facing_wrap, 0u, 0u, 0u, 0xFFFFFFFFu, f(0), f(0), f(0), f(0), f(0),
               f(-10), 3u, 5u, 100u, 0u);
    EXPECT_EQ(list(11).size(), before);
}

TEST_F(StreakBolts, BoltsMoveHalfAStepUndrawnAndArriveExactlyOnTheTarget) {
    // Speed 30 toward z = -100. The undrawn first tick goes 15, and after the drawn flag is set
    // two full steps reach -45 and -75. The 25 units left are less than the next step of 30, so
    // the fourth update arrives.
    const vaddr s = bolt(-100.0f, 30.0f, 1.0f, 4);
    update(s);
    EXPECT_NEAR(read_f32(s + sk::position + 8), -15.0f, 1e-3f) << "half a step before the first draw";
    // Set by hand because no draw pass runs here. Left at 0, every update would keep moving half a
    // step, and the positions below would be 15 apart instead of 30.
    write_u8(s + sk::drawn, 1);
    update(s);
    update(s);
    EXPECT_NEAR(read_f32(s + sk::position + 8), -75.0f, 1e-3f);
    EXPECT_TRUE(made(fn::surface_impact_effect).empty());
    update(s);
    EXPECT_FALSE(alive(s)) << "it lands on the target and ends";
    const auto impacts = made(fn::surface_impact_effect);
    ASSERT_EQ(impacts.size(), 1u);
    // The impact is placed on the target itself, not at -105 where a full step from -75 would end.
    // Word 4 is the impact kind the bolt was made with, and word 6 the player, 255 meaning none.
    EXPECT_EQ(impacts[0].f32("z"), -100.0f);
    EXPECT_EQ(impacts[0].u32("mode"), 1u);
    EXPECT_EQ(word(impacts[0], 4), 4u);
    EXPECT_EQ(word(impacts[0], 6), 255u);

    // Aslant, the impact is on the target's own x, y and z.
    const auto f = float_bits;
    // From the origin to (12, -9, -20) is the root of 144 + 81 + 400 = 625, so 25 units. With a
    // step of 30 the very first drawn update arrives, which makes the one length computed in that
    // call easy to find.
    const vaddr aslant = spawn({0, f(0.0f), f(0.0f), f(0.0f), f(12.0f), f(-9.0f), f(-20.0f), f(30.0f), f(1.0f), f(4.0f),
                                f(100.0f), 600, 7, 0, 0, 0, 0, 0, 0, 0, 5, 0});
    write_u8(aslant + sk::drawn, 1);
    // The distance is tested against the step and the arrival radius, so it
    // is vec3_length's to give.
    test::LengthSpy lengths(neighbours, fn::vec3_length, game::vec3_length);
    test::LengthSpy fast(neighbours, fn::fast_vec3_length, game::fast_vec3_length);
    update(aslant);
    EXPECT_FALSE(alive(aslant)) << "25 units off at 30 a step";
    EXPECT_TRUE(lengths.saw({12.0f, -9.0f, -20.0f})) << "the distance to the target, through vec3_length";
    EXPECT_TRUE(fast.seen().empty());
    ASSERT_EQ(made(fn::surface_impact_effect).size(), 2u);
    EXPECT_EQ(made(fn::surface_impact_effect)[1].words({"x", "y", "z", "mode", "kind", "triangle", "player"}),
              (std::vector<uint32_t>{f(12.0f), f(-9.0f), f(-20.0f), 1, 5, 0, 255}));

    // Arrival radius 0: the full step past the target, never an impact.
    const vaddr free_bolt = bolt(-10.0f, 30.0f, 0.0f, 4);
    write_u8(free_bolt + sk::drawn, 1);
    for (int k = 0; k < 3; k++) update(free_bolt);
    EXPECT_NEAR(read_f32(free_bolt + sk::position + 8), -90.0f, 1e-3f);
    EXPECT_TRUE(alive(free_bolt));
    EXPECT_EQ(made(fn::surface_impact_effect).size(), 2u);

    // Life runs out.
    write_u16(free_bolt + sk::life, 0);
    update(free_bolt);
    EXPECT_FALSE(alive(free_bolt));
}

TEST_F(StreakBolts, AttackingBoltsLookAlongTheirStepFromTheOwnersSlot) {
    const vaddr owner = character(4, 80, 20, 0);
    const auto f = float_bits;
    // From (80, 20, 0) toward (80, 20, -1000), 20 a step, attacking.
    const vaddr s = spawn({0, f(80.0f), f(20.0f), f(0.0f), f(80.0f), f(20.0f), f(-1000.0f), f(20.0f), f(0.0f), f(4.0f),
                           f(100.0f), 600, 7, 0, 0, 0, owner, 0, 0, 0, 0, 1});
    write_u8(s + sk::drawn, 1);
    update(s);
    // The look is real; with nobody in the box it strikes nothing.
    EXPECT_TRUE(made(fn::area_attack_at).empty());
    // The first update took the bolt from 0 to z = -20, and the second looks along the way from
    // -20 to -40. The character at -30 lies in that stretch, and so does the owner once he is
    // moved to -25, yet the strike goes to -30.
    character(6, 80, 20, -30);
    write_f32(owner + 0x1C, -25.0f);  // nearer, but the owner's own slot is skipped
    update(s);
    const auto hits = made(fn::area_attack_at);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].f32("z"), -30.0f);
}

TEST_F(StreakBolts, AGunFiresOnItsRhythmAndLaunchesABoltEveryThirdShot) {
    const vaddr owner = character(2, 0, 0, 0);
    write_u32(owner + 0x1D4, joints);
    const auto f = float_bits;
    // The gun hangs on joint 1, which moves points by -10 in z. Its last words set the rhythm, 3
    // ticks shown and 5 of pause, and a life of 1000 ticks, long enough that the gun does not run
    // out during the 64 updates.
    game::call(rdram, &ctx, game::class11_spawn_facing_wrap, owner, uint32_t{read_u8(owner + 0x3B)}, 1u, 0xFFFFFFFFu,
               f(0.5f), f(0.25f), f(0), f(0.75f), f(0), f(-10), 3u, 5u, 1000u, 0u);
    ASSERT_EQ(list(11).size(), 1u);
    const vaddr gun = list(11).front();
    // Muzzle and aim are stored as they were handed in, relative to the joint, and are carried
    // into the world at each shot. If they were stored in world space the gun would fire from
    // where its owner stood when it was made.
    EXPECT_EQ(vec(gun + sk::muzzle), (std::array<float, 3>{0.5f, 0.25f, 0})) << "the muzzle kept in joint space";
    EXPECT_EQ(vec(gun + sk::aim), (std::array<float, 3>{0.75f, 0, -10}));
    EXPECT_EQ(vec(gun + sk::target), (std::array<float, 3>{0, 0, 0})) << "the gun's own target starts at zero";
    // The world's line meets triangle 2 of the active set, of surface word
    // 0x77: a bolt flies to the hit point and takes that surface's impact.
    constexpr vaddr triangles = 0x80650000, surfaces = 0x80651000;
    // A hit triangle becomes an impact kind by three lookups. The address less the array's start,
    // divided by 12 bytes, gives index 2. The surface word of that index, at 4 x 2 = 8 bytes, is
    // 0x77. The surface routine turns 0x77 into kind 9, and answers 1 for other words.
    write_u32(game::col_triangles, triangles);
    write_u32(game::col_triangle_count, 4);
    write_u32(game::static_surface_words, surfaces);
    write_u32(surfaces + 8, 0x77);
    neighbours.fake(fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall line = neighbours.last(fn::col_segment_test);
        const std::pair<const char*, float> hit[] = {{"out_x", 3.0f}, {"out_y", 4.0f}, {"out_z", -500.0f}};
        for (const auto& [name, value] : hit) game::write_f32(r, line.address(name), value);
        if (line.address("out_tri") != 0) game::write_u32(r, line.address("out_tri"), triangles + 2 * 12);
        c->r2 = 1;
    });
    neighbours.fake(fn::col_surface_kind, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(fn::col_surface_kind).u32("surface") == 0x77 ? 9 : 1;
    });
    std::vector<int> shots, bolts;
    for (int tick = 0; tick < 64; tick++) {
        const size_t before = list(11).size();
        // A single draw is queued for every tick and dropped again if the tick did not use it.
        // Without the clear below, the values from the idle ticks would pile up and a later shot
        // would take one that was queued for another tick.
        randoms.push_back(5);  // bolt speed 45
        update(gun);
        // The countdown is back at 3 right after a shot, so this records the ticks that fired.
        // Shots come 9 ticks apart with 3 ticks shown and 5 of pause, and ticks 0, 27 and 54 are
        // the first of each three.
        if (read_u16(gun + sk::countdown) == 3) shots.push_back(tick);
        if (list(11).size() > before) bolts.push_back(tick);
        randoms.clear();
    }
    EXPECT_EQ(shots, (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63}));
    EXPECT_EQ(bolts, (std::vector<int>{0, 27, 54}));
    // The newest bolt was made at tick 54. Only the gun is updated in the loop, so the bolt still
    // stands where it started: the muzzle (0.5, 0.25, 0) moved by joint 1 to z = -10.
    const vaddr b = list(11).front();
    EXPECT_EQ(read_u8(b + sk::mode), 0);
    EXPECT_EQ(read_f32(b + sk::speed), 45.0f);
    EXPECT_EQ(read_u16(b + sk::sprite), 67) << "a non-player's bolt takes sprite 67";
    EXPECT_EQ(read_f32(b + sk::position + 8), -10.0f) << "the muzzle through joint 1";
    EXPECT_EQ(vec(b + sk::target), (std::array<float, 3>{3, 4, -500}));
    EXPECT_EQ(read_u8(b + sk::impact_kind), 9);
    // Eight shots but three line tests: the world is searched for a hit point only when a bolt has
    // to be given a target, not for shots that just show the gun's own streak.
    EXPECT_EQ(made(fn::col_segment_test).size(), 3u) << "only bolt shots test the world";

    // The owner loses its joints: the gun ends at its next shot.
    write_u32(owner + 0x1D4, 0);
    // The gun looks at its owner's joints when it is about to fire, not on every tick. The last
    // shot was at tick 63, so the next is due nine updates later, and the loop allows exactly that
    // many.
    for (int tick = 0; tick < 9 && alive(gun); tick++) update(gun);
    EXPECT_FALSE(alive(gun));
}

TEST_F(StreakBolts, APlayersGunAimsAtTheRecordedImpactWithARicochetByChance) {
    const vaddr owner = character(0, 0, 0, 0);
    const vaddr state = 0x80640000;
    write_u32(owner + 0x1D4, joints);
    write_u8(owner + 0x127, 0);
    write_u16(owner + 0x76, 0x1000);
    write_u32(owner + 0x31C, state);
    write_u16(state + 0x12, 0x0100);
    write_u8(owner + 0x1D1, 0xFE);  // lean -2
    // The record is found by a key that must match the current pose: facing 0x1000 less the
    // state's 0x0100 is 0x0F00, and the lean byte is 0xFE, that is -2, in both. After those come
    // the impact point and the surface normal.
    const vaddr record = game::streak_data::player_aim_hits;
    write_u16(record, 0x0F00);
    write_u8(record + 2, 0xFE);
    write_u8(record + 3, 30);
    vec(record + 4, 0, 0, -100);
    vec(record + 0x10, 0, 1, 0);
    // Muzzle 100 up at joint 0.
    const auto f = float_bits;
    struct Row {
        uint32_t draw, multiplayer;
        bool ricochet;
    } rows[] = {{29, 0, true}, {30, 0, false}, {0, 1, false}};
    // The mirror of a ricochet is made through the vector routines (the real ones run).
    neighbours.fake(fn::fast_vec3_dot, [](uint8_t* r, recomp_context* c) { game::fast_vec3_dot(r, c); });
    neighbours.fake(fn::vec3_scale, [](uint8_t* r, recomp_context* c) { game::vec3_scale(r, c); });
    neighbours.fake(fn::vec3_sub, [](uint8_t* r, recomp_context* c) { game::vec3_sub(r, c); });
    for (const Row& row : rows) {
        write_u8(game::streak_data::multiplayer_flag, static_cast<uint8_t>(row.multiplayer));
        game::call(rdram, &ctx, game::class11_spawn_facing_b, owner, uint32_t{read_u8(owner + 0x3B)}, 0u, 0xFFFFFFFFu,
                   f(0), f(100), f(0), f(0), f(100), f(-10), 3u, 5u, 1000u, f(40), f(400), 0u, f(50));
        const vaddr gun = list(11).front();
        neighbours.clear_calls();
        // The queue holds exactly the draws the row should take. A ricochet takes the chance, two
        // values for the spark's speed and its sound, and then the length. A plain shot takes the
        // chance and the length. The multiplayer shot takes just the length. A leftover draw fails
        // the next check.
        randoms = row.multiplayer ? std::deque<uint32_t>{1}
                  : row.ricochet  ? std::deque<uint32_t>{row.draw, 10, 2, 1}
                                  : std::deque<uint32_t>{row.draw, 1};
        update(gun);
        EXPECT_TRUE(randoms.empty()) << row.draw;
        const auto l = list(11);
        const vaddr main_bolt = l.front();
        EXPECT_EQ(read_f32(gun + sk::target + 8), -100.0f) << "the target is the record's impact";
        // The gun was made with a length of 400, and each shot sets it anew to 80 x (1 + draw). A
        // draw of 1 gives 160, and in the last part of the test a draw of 2 gives 240.
        EXPECT_EQ(read_f32(gun + sk::length), 160.0f) << "length 80 x (1 + 1)";
        // A recorded impact is a real point on a surface, so the bolt gets an arrival radius of 1
        // and will end there with an impact. When the aim comes from the pose alone the radius is
        // 0 and the bolt flies on.
        EXPECT_EQ(read_f32(main_bolt + sk::arrival), 1.0f);
        EXPECT_EQ(read_u16(main_bolt + sk::sprite), 35);
        const auto sounds = made(fn::sound_play_3d);
        const size_t mirrors = row.ricochet ? 1 : 0;
        EXPECT_EQ(neighbours.count(fn::fast_vec3_dot), mirrors);
        EXPECT_EQ(neighbours.count(fn::vec3_scale), mirrors);
        EXPECT_EQ(neighbours.count(fn::vec3_sub), mirrors);
        if (row.ricochet) {
            // The list runs from newest to oldest: the main bolt, then the spark, then the gun
            // that made them both. Without a ricochet the spark is absent and two objects are
            // left.
            ASSERT_EQ(l.size(), 3u);
            const vaddr spark = l[1];
            EXPECT_EQ(vec(spark + sk::position), (std::array<float, 3>{0, 0, -100}));
            // The spark starts on the impact point (0, 0, -100) and heads for that point plus the
            // mirrored line (0, 100, -100), which gives (0, 100, -200).
            EXPECT_EQ(vec(spark + sk::target), (std::array<float, 3>{0, 100, -200})) << "the line mirrored in the normal";
            EXPECT_EQ(read_f32(spark + sk::speed), 30.0f);
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0].u32("id"), 45u);
            EXPECT_EQ(word(sounds[0], 4), 0u);
            EXPECT_EQ(word(sounds[0], 7), static_cast<uint32_t>(-100));
        } else {
            EXPECT_EQ(l.size(), 2u) << row.draw;
            EXPECT_TRUE(sounds.empty());
        }
        // Everything of class 11 is destroyed before the next row, since the counts and the
        // positions in the list above assume that it holds this row's objects and no others.
        for (vaddr o : list(11)) call(game::object_destroy, o);
    }

    // Off the record the aim comes from the pose: 2000 units along the key,
    // pitched by 200 angle units per lean step.
    neighbours.fake(fn::vec_from_yaw16_pitch, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::vec_from_yaw16_pitch);
        game::write_f32(r, received.address("x"), 3.0f);
        game::write_f32(r, received.address("z"), 5.0f);
        game::write_f32(r, received.address("y"), 7.0f);
    });
    // With the key set to 0 the record no longer fits the pose 0x0F00, so the gun must work out
    // its aim by itself although the rest of the record is still filled in.
    write_u16(record, 0);
    write_u8(game::streak_data::multiplayer_flag, 0);
    game::call(rdram, &ctx, game::class11_spawn_facing_b, owner, uint32_t{read_u8(owner + 0x3B)}, 0u, 0xFFFFFFFFu, f(0),
               f(100), f(0), f(0), f(0), f(-10), 3u, 5u, 1000u, f(40), f(400), 0u, f(50));
    const vaddr gun = list(11).front();
    EXPECT_EQ((std::array<float, 3>{read_f32(gun + sk::speed), read_f32(gun + sk::half_width), read_f32(gun + sk::length)}),
              (std::array<float, 3>{50, 40, 400}))
        << "speed, half width, length";
    neighbours.clear_calls();
    // One value is queued. If the gun drew a ricochet chance here it would take the 2, and the
    // length would come out as 80 x (1 + 0) from the empty queue instead of 240.
    randoms = {2};
    update(gun);
    const auto pose = made(fn::vec_from_yaw16_pitch);
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_EQ(pose[0].u32("yaw"), 0x0F00u);
    EXPECT_EQ(pose[0].f32("length"), 2000.0f);
    // The lean of -2 times 200 is -400 angle units. A full turn is 65536 units, so the pitch
    // handed on in degrees is -400 x 360 / 65536, about -2.2.
    EXPECT_EQ(pose[0].f32("pitch"), -400.0f * 360.0f / 65536.0f);
    // The routine's answer (3, 7, 5) is an offset from the muzzle. The muzzle is 100 up through
    // joint 0, which moves nothing, so the target is (3, 107, 5).
    EXPECT_EQ(vec(gun + sk::target), (std::array<float, 3>{3, 107, 5}));
    EXPECT_EQ(read_f32(gun + sk::length), 240.0f);
    EXPECT_EQ(read_f32(list(11).front() + sk::arrival), 0.0f);
    EXPECT_TRUE(made(fn::sound_play_3d).empty());
}

TEST_F(StreakBolts, TheRibbonFacesTheCameraAndWritesItsThreeCommands) {
    neighbours.fake(fn::sprite_draw, [this](uint8_t*, recomp_context* c) {
        // Both services advance the list by one command of 8 bytes, so the ribbon's own commands
        // must begin at dl + 16. A draw that dropped either returned pointer would write over
        // them.
        c->r2 = game::reg_of(neighbours.last(fn::sprite_draw).address("dl") + 8);
    });
    neighbours.fake(fn::rs_set_othermode, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(neighbours.last(fn::rs_set_othermode).address("cursor") + 8);
    });
    const vaddr s = bolt(-1000.0f, 10.0f, 0.0f);
    vec(s + sk::position, 0, 0, 0);
    vec(s + sk::direction, 1, 0, 0);
    write_f32(s + sk::length, 100.0f);
    write_u8(0x800BE9C0, 1);  // frame_parity
    // View 1 has its camera record 2464 bytes after view 0, and the eye is at +0x2F8 in it. With
    // parity 1 the draw fills the second vertex block, 64 bytes after the first.
    vec(cameras + 2464 + 0x2F8, 50, 0, 100);
    const vaddr dl = 0x80650000;
    const vaddr end = U32(call(game::streak_draw, dl, s, 1u));
    // Two services at 8 bytes and three commands at 8 bytes: 16 + 24 = 40 bytes further on.
    EXPECT_EQ(end, dl + 16 + 24);
    const vaddr v = s + sk::vertices + 64;
    // The front is the position plus 100 along (1, 0, 0). Its side is (front - eye) x direction =
    // (50, 0, -100) x (1, 0, 0) = (0, -100, 0), brought to the half width of 4. The first vertex
    // is the front plus that side, (100, -4, 0), the second the front less it, and the back pair
    // follows in the same order.
    const int16_t want[4][3] = {{100, -4, 0}, {100, 4, 0}, {0, -4, 0}, {0, 4, 0}};
    for (uint32_t k = 0; k < 4; k++) {
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * k + 2 * i)), want[k][i]) << k << i;
    }
    const uint32_t words[6] = {0x01004008, v, 0x05000206, 0, 0x05000604, 0};
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(read_u32(dl + 16 + 4 * k), words[k]) << k;
    EXPECT_EQ(made(fn::rs_set_othermode)[0].u32("low"), 0x00504A50u);
    EXPECT_EQ(made(fn::sprite_draw)[0].words({"frame", "tmem", "tile", "s_offset", "clamp", "tag"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 2, 3}));
    EXPECT_EQ(read_u8(s + sk::drawn), 1);

    // Slanted and seen from off every axis, the front's side (-50, 50, -20)
    // x (0, 0.6, 0.8) is measured by vec3_length (a side of length 0 draws
    // nothing, so the length itself is tested).
    {
        test::LengthSpy lengths(neighbours, fn::vec3_length, game::vec3_length);
        test::LengthSpy fast(neighbours, fn::fast_vec3_length, game::fast_vec3_length);
        vec(s + sk::direction, 0.0f, 0.6f, 0.8f);
        // The front is now (0, 60, 80), so front less eye is (-50, 50, -20), and the cross product
        // with the direction comes to (52, 40, -30). All three parts differ from zero, so a length
        // taken over just two axes would not pass.
        vec(cameras + 2464 + 0x2F8, 50, 10, 100);
        EXPECT_NE(U32(call(game::streak_draw, dl, s, 1u)), dl);
        EXPECT_TRUE(fast.seen().empty());
        ASSERT_EQ(lengths.seen().size(), 2u) << "front and back";
        EXPECT_NEAR(lengths.seen()[0].x, 52.0f, 1e-4f);
        EXPECT_NEAR(lengths.seen()[0].y, 40.0f, 1e-4f);
        EXPECT_NEAR(lengths.seen()[0].z, -30.0f, 1e-4f);
        vec(s + sk::direction, 1, 0, 0);
    }

    // Seen exactly along the ribbon: nothing, and the drawn flag stays.
    write_u8(s + sk::drawn, 0);
    // The eye at (-300, 0, 0) lies on the ribbon's own line, so the way to the front is parallel
    // to the direction and the cross product is zero. There is no side to scale, and the draw
    // returns before it asks for the sprite.
    vec(cameras + 2464 + 0x2F8, -300, 0, 0);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::streak_draw, dl, s, 1u)), dl);
    EXPECT_EQ(read_u8(s + sk::drawn), 0);
    EXPECT_TRUE(made(fn::sprite_draw).empty());
    // Hidden: the list unchanged, the flag set.
    write_u16(s + sk::countdown, 0);
    EXPECT_EQ(U32(call(game::streak_draw, dl, s, 1u)), dl);
    EXPECT_EQ(read_u8(s + sk::drawn), 1);
}

TEST_F(StreakBolts, ExchangeMessageMovesTheStreakAndOwnerAnimationEndsIt) {
    const vaddr a = character(1, 0, 0, 0), b = character(2, 0, 0, 0);
    const vaddr s = bolt(-1000.0f, 10.0f, 0.0f, 0, 0, a);
    const vaddr data = 0x80660000;
    // The message holds two character addresses and then their id bytes at +8 and +9. The ids are
    // 40 plus the slot, 41 and 42, and the streak has to take over the address and the id
    // together, or its owner check would compare one character with the other's id.
    write_u32(data, a);
    write_u32(data + 4, b);
    write_u8(data + 8, 41);
    write_u8(data + 9, 42);
    call(game::streak_message, s, data, 44u);
    EXPECT_EQ(read_u32(s + sk::owner), a) << "only code 45";
    // 0x12D is 256 + 45. It works like 45, so just the low byte of the code is compared.
    call(game::streak_message, s, data, 0x12Du);
    EXPECT_EQ(read_u32(s + sk::owner), b);
    EXPECT_EQ(read_u8(s + sk::owner_id), 42);
    // The same message a second time takes the streak back: its owner now is the second character,
    // so it becomes the first. The exchange works in both directions.
    call(game::streak_message, s, data, 45u);
    EXPECT_EQ(read_u32(s + sk::owner), a);
    EXPECT_EQ(read_u8(s + sk::owner_id), 41);

    // With an animation required, the owner's word at +0x84 must equal it on every update. At 9
    // the bolt lives on, and the change to 10 ends it at the next update.
    write_u16(s + sk::required_anim, 9);
    write_u16(a + 0x84, 9);
    update(s);
    EXPECT_TRUE(alive(s));
    write_u16(a + 0x84, 10);
    update(s);
    EXPECT_FALSE(alive(s));
    EXPECT_EQ(U32(call(game::draw_nothing_b, 0x80123456u, s, 0u)), 0x80123456u);
}

namespace ss = game::stray_shot_data;

// The stray shots draw all their numbers from the scripted queue, and an empty queue answers 0.
// The floor search reports a height of 40 and whichever triangle the test has chosen, so a test
// can steer a ground hit by that address alone.
class StrayShots : public test::GunfireFixture {
protected:
    static constexpr vaddr triangles = 0x80630000, words = 0x80631000;
    void SetUp() override {
        GunfireFixture::SetUp();
        write_u32(ss::enable, 1);
        write_u32(ss::centre, 90);
        write_u32(ss::spread, 40);
        // The timer decides which way the intensity goes: at 50 it swells up to its limit, and at
        // the 10 used further down it dies away.
        write_u32(ss::timer, 50);  // swelling
        for (uint32_t k = 0; k < 6; k++) write_f32(ss::angle_scales + 4 * k, k % 3 == 0 ? 0.0174533f : 300.0f);
        write_f32(ss::no_floor, -10000.0f);
        write_u32(0x800DBE3C, triangles);
        write_u32(0x800DBE4C, 4);
        write_u32(0x800DBE5C, words);
        // Triangles are 12 bytes each and the surface words 4 bytes, so index 2 is at +24 in the
        // one array and at +8 in the other. The other surface words stay at 0, which is the kind
        // that makes no impact.
        write_u32(words + 4 * 2, 0x0003);  // triangle 2: kind 3
        // The eye stands at (1000, 200, -400), away from zero on each axis, so a bolt or an aim
        // point that left the eye out of its sum would land far from where the tests expect it.
        vec(cameras + 0x2F8, 1000, 200, -400);
        neighbours.fake(fn::col_height_nearest, [this](uint8_t* r, recomp_context* c) {
            game::write_u32(r, neighbours.last(fn::col_height_nearest).address("tri_out"), floor_triangle);
            c->r2 = 40;
        });
    }
    void at(int32_t intensity) {
        // Intensity and limit are set to the same value. A swelling ambience would otherwise
        // change the intensity during the call, and the number of passes would no longer follow
        // from the value given.
        write_u32(ss::intensity, U32(intensity));
        write_u32(ss::limit, U32(intensity));
    }
    vaddr floor_triangle = triangles + 24;
};

TEST_F(StrayShots, PassesByIntensityAndGroundHitsByThirty) {
    struct Row {
        int32_t intensity;
        std::deque<uint32_t> draws;
        // A full pass takes five draws: two angles, two heights and a side. Two passes use the ten
        // zeros, so the eleventh value, 6, is the chance of the third pass, and it lets that pass
        // through. With an empty queue the chance is 0 and the pass is lost.
        size_t bolts, impacts;
    } rows[] = {
        {25, {}, 2, 0},                                      // the third pass (6 left) fails its draw
        {25, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}, 3, 0},       // ... and succeeds with 6
        {60, {}, 6, 2},                                      // seven passes, the seventh partial
    };
    for (const Row& row : rows) {
        at(row.intensity);
        randoms = row.draws;
        neighbours.clear_calls();
        const size_t before = list(11).size();
        call(game::stray_shot_ambience);
        EXPECT_EQ(list(11).size() - before, row.bolts) << row.intensity;
        // Ground hits come at one for each full 30 of intensity: none at 25 and two at 60.
        EXPECT_EQ(made(fn::surface_impact_effect).size(), row.impacts) << row.intensity;
        EXPECT_EQ(static_cast<int32_t>(read_u32(ss::intensity)), row.intensity) << "at its limit it stays";
    }
    const auto impacts = made(fn::surface_impact_effect);
    // After the loop the recorded calls are those of the last row, the one with intensity 60. The
    // kind 3 comes from the surface word of triangle 2, and the height is the floor's 40 turned
    // into a float.
    EXPECT_EQ(impacts[0].u32("mode"), 0u) << "impact mode 0";
    EXPECT_EQ(word(impacts[0], 4), 3u);
    EXPECT_EQ(word(impacts[0], 5), floor_triangle);
    EXPECT_EQ(real(impacts[0], 1), 40.0f);
    // Each hit's floor is looked for from 10000 up at the hit's x and z.
    const auto probes = neighbours.calls_to(fn::col_height_nearest);
    ASSERT_EQ(probes.size(), impacts.size());
    for (size_t i = 0; i < probes.size(); i++) {
        // The search takes whole numbers, starting at a height of 10000, and the impact then has
        // the same x and z as the probe. Comparing the pairs in order shows that each impact
        // belongs to its own search.
        EXPECT_EQ(probes[i].u32("y"), 10000u);
        EXPECT_EQ(static_cast<float>(static_cast<int32_t>(probes[i].u32("x"))), real(impacts[i], 0));
        EXPECT_EQ(static_cast<float>(static_cast<int32_t>(probes[i].u32("z"))), real(impacts[i], 2));
    }
    // The aim point 500 ahead of the eye along the view angles (both 0: -z).
    EXPECT_EQ(static_cast<int16_t>(read_u16(ss::point + 4)), -900);
    const vaddr bolt = list(11).front();
    EXPECT_EQ(read_f32(bolt + sk::speed), 160.0f);
    EXPECT_EQ(read_u16(bolt + sk::sprite), 67);
    EXPECT_EQ(read_u8(bolt + sk::impact_kind), 0);
}

TEST_F(StrayShots, NoFloorKindZeroDisabledAndNoSpreadMakeNothing) {
    at(60);
    floor_triangle = triangles + 12;  // kind 0
    call(game::stray_shot_ambience);
    // Four triangles are active, with indices 0 to 3. The address at +48 is index 4, the first one
    // past them, and it must be turned down before the surface words are read with it. An address
    // of 0, no floor at all, is turned down as well.
    floor_triangle = triangles + 48;  // past the active triangles
    call(game::stray_shot_ambience);
    floor_triangle = 0;
    call(game::stray_shot_ambience);
    EXPECT_TRUE(made(fn::surface_impact_effect).empty());

    write_u32(ss::spread, 0);
    // The calls above made no impacts but did make bolts, since bolts do not depend on the floor.
    // Their number is taken here so that the call with spread 0 can be seen to add none.
    const size_t bolts = list(11).size();
    call(game::stray_shot_ambience);
    EXPECT_EQ(list(11).size(), bolts) << "no spread, no bolts";

    // Only an enable word of 1 runs the ambience. For 0 and for 2 the call returns before it
    // touches the timer, which stays at the 7 written here.
    for (uint32_t enable : {0u, 2u}) {
        write_u32(ss::enable, enable);
        write_u32(ss::timer, 7);
        call(game::stray_shot_ambience);
        EXPECT_EQ(read_u32(ss::timer), 7u) << enable;
    }
    // Dying away to nothing turns the ambience off in the same call.
    write_u32(ss::enable, 1);
    write_u32(ss::intensity, 1);
    // With the timer at 10 the intensity falls, and from 1 it reaches 0. The enable word is
    // cleared in that same call, so a later call finds the ambience off and does nothing.
    write_u32(ss::timer, 10);
    call(game::stray_shot_ambience);
    EXPECT_EQ(read_u32(ss::enable), 0u);
    EXPECT_EQ(read_u32(ss::intensity), 0u);
}

// Each bolt starts and ends on roughly opposite sides of the eye, at the
// angles and heights its draws give.
TEST_F(StrayShots, ABoltCrossesFromItsStartAngleToItsTarget) {
    // The six scales all differ, so a mix-up shows. In order they are: the start angle's factor,
    // the start's x and z radii, the target angle's factor, and the target's x and z radii.
    const float scales[6] = {0.0174533f, 310.0f, 290.0f, 0.0175f, 270.0f, 250.0f};
    for (uint32_t k = 0; k < 6; k++) write_f32(ss::angle_scales + 4 * k, scales[k]);
    neighbours.fake(fn::class11_spawn_facing);
    struct Case {
        std::deque<uint32_t> draws;  // angle a, angle b, r1, r2, side
        int32_t a, b, hs, ht;        // after the side draw
    };
    // An angle is the centre less the spread plus twice its draw. With 90 and 40, a draw of 25
    // gives 100 and a draw of 5 gives 60. The side draw then turns one of them by 180 degrees: 1
    // turns the start, 0 the target. In the second case the angles are 90 and 94.
    const Case cases[] = {
        {{25, 5, 123, 7, 1}, 100 + 180, 60, 30, 123},       // a turned round
        {{20, 22, 50, 60, 0}, 90, 94 + 180, 160, 200},     // nearly one direction: both 150 higher; b turned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        at(9);  // one pass, no ground hits
        randoms = c.draws;
        neighbours.clear_calls();
        call(game::stray_shot_ambience);
        // One pass at intensity 9 is a full one. It takes its five draws and no chance before
        // them, so the queue must be empty afterwards.
        EXPECT_TRUE(randoms.empty());
        const auto bolts = made(fn::class11_spawn_facing);
        ASSERT_EQ(bolts.size(), 1u);
        const auto& k = bolts[0];
        // Sine and cosine come from the game's own routines, and the factors are applied in the
        // same order as in the shot. That makes an exact comparison of floats possible, where the
        // host's functions might differ in the last bit.
        const auto sin_of = [&](float x) { return game::fn::sinf(rdram, &ctx, x); };
        const auto cos_of = [&](float x) { return game::fn::cosf(rdram, &ctx, x); };
        const float fa = static_cast<float>(c.a) * scales[0], fb = static_cast<float>(c.b) * scales[3];
        EXPECT_EQ((std::vector<float>{k.f32("x"), k.f32("y"), k.f32("z")}),
                  (std::vector<float>{1000.0f + sin_of(fa) * scales[1], 200.0f + static_cast<float>(c.hs),
                                      -400.0f + cos_of(fa) * scales[2]}));
        EXPECT_EQ((std::vector<float>{k.f32("target_x"), k.f32("target_y"), k.f32("target_z")}),
                  (std::vector<float>{1000.0f + sin_of(fb) * scales[4], 200.0f + static_cast<float>(c.ht),
                                      -400.0f + cos_of(fb) * scales[5]}));
        EXPECT_EQ((std::vector<float>{k.f32("speed"), k.f32("arrival_radius"), k.f32("half_width"), k.f32("length")}),
                  (std::vector<float>{160.0f, 10.0f, 4.0f, 360.0f}));
        // A stray bolt has no owner, joint or animation and does not attack, so it is scenery: it
        // lives 15 ticks and shows sprite 67. The animation word is all ones, the form of -1 that
        // ties it to nothing.
        EXPECT_EQ((std::vector<uint32_t>{k.u32("life"), k.u32("sprite"), k.u32("mode"), k.u32("visible"), k.u32("pause"),
                                         k.address("owner"), k.u32("owner_id"), k.u32("joint"), k.u32("animation"),
                                         k.u32("impact"), k.u32("attack")}),
                  (std::vector<uint32_t>{15, 67, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0}));
        EXPECT_EQ((std::vector<float>{k.f32("muzzle_x"), k.f32("muzzle_y"), k.f32("muzzle_z"), k.f32("aim_x"),
                                      k.f32("aim_y"), k.f32("aim_z")}),
                  std::vector<float>(6, 0.0f));
    }
}

namespace sf = game::strafe;
namespace sfd = game::strafe_data;

// The strafing fires live in class 39 and are listed in eight slots, whose numbers plus one are
// the handles that scripts hold. The helper starts a fire that runs 100 units along -z in the
// given number of ticks.
class StrafingFire : public test::GunfireFixture {
protected:
    uint32_t line(int32_t x, int32_t z, uint32_t duration = 10) {
        return U32(call(game::strafe_start_line, U32(x), 0u, U32(z), U32(x), 0u, U32(z - 100), 26u, duration));
    }
    vaddr in_slot(uint32_t n) { return read_u32(sfd::strafe_slots + 4 * n); }
    bool alive(vaddr o) { return read_u8(o) == sfd::object_class; }
    void update(vaddr o) { call(game::strafe_update, o); }
    std::array<float, 3> start{};
};

TEST_F(StrafingFire, HandlesNameTheEightSlotsAndANinthFireAnswersToNone) {
    std::vector<uint32_t> handles;
    for (int k = 0; k < 8; k++) handles.push_back(line(10 * k, 0));
    // Handle n stands for slot n - 1, which leaves 0 free to mean no handle. The ninth fire still
    // runs as an object, but its slot byte is 0xFF and nothing can address it alone.
    EXPECT_EQ(handles, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(line(500, 0), 0u) << "no slot left: no handle";
    const vaddr ninth = list(39).front();
    EXPECT_EQ(read_u8(ninth + sf::slot), 0xFF);
    const vaddr first = in_slot(0);
    EXPECT_EQ(read_f32(first + sf::speed), 10.0f) << "100 units in 10 ticks";
    EXPECT_EQ(static_cast<int16_t>(read_u16(first + sf::life)), -99);

    call(game::strafe_finish_by_handle, 1u);
    EXPECT_FALSE(alive(first));
    // The unlisted fire has no handle, so a finish by handle must compare the slot and not just
    // take the first fire it meets. From nine fires eight are left.
    EXPECT_TRUE(alive(ninth)) << "finishing handle 1 leaves the unlisted fire";
    EXPECT_EQ(in_slot(0), 0u);
    EXPECT_EQ(list(39).size(), 8u);
    // Finishing a fire empties the slot it names. The ninth names 0xFF, and using that as an index
    // would write far past the eight slots, so the slots must come through unchanged.
    call(game::strafe_finish, ninth);
    EXPECT_NE(in_slot(1), 0u) << "its own finish leaves every slot alone";
    // The next fire takes the free slot 0 again.
    EXPECT_EQ(line(0, 0), 1u);
    // Handle 0 means every fire, listed or not. The walk destroys the very object it stands on, so
    // it has to keep its place through a cursor. The cursor count is back at -1 afterwards, which
    // shows that the walk gave its cursor back.
    call(game::strafe_finish_by_handle, 0u);
    EXPECT_TRUE(list(39).empty()) << "handle 0 finishes every fire, the current one mid-walk included";
    EXPECT_EQ(static_cast<int8_t>(read_u8(game::object_data::object_cursor_count)), -1);
    for (uint32_t n = 0; n < 8; n++) EXPECT_EQ(in_slot(n), 0u);
}

TEST_F(StrafingFire, AimQueryAnswersOnlyForAListedFire) {
    ASSERT_EQ(line(0, 0), 1u);
    // The three parts are cut toward zero: 12.9 becomes 12, 100.2 becomes 100, and -3.7 becomes
    // -3, where rounding down would give -4.
    vec(in_slot(0) + sf::aim, 12.9f, -3.7f, 100.2f);
    const vaddr out = 0x80670000;
    const auto ask = [&](uint32_t handle) {
        // The outputs are filled with a pattern before each query, so an untouched output can be
        // told from one that was written with 0. A handle that names no fire has to leave all
        // three as they were.
        for (uint32_t k = 0; k < 3; k++) write_u32(out + 4 * k, 0xAAAAAAAA);
        call(game::strafe_aim_by_handle, handle, out, out + 4, out + 8);
        return std::vector<uint32_t>{read_u32(out), read_u32(out + 4), read_u32(out + 8)};
    };
    EXPECT_EQ(ask(1), (std::vector<uint32_t>{12, static_cast<uint32_t>(-3), 100}));
    const std::vector<uint32_t> nothing(3, 0xAAAAAAAA);
    EXPECT_EQ(ask(0), nothing);
    EXPECT_EQ(ask(9), nothing);
    EXPECT_EQ(ask(2), nothing) << "empty slot";
    // The slot still holds an address, but the object there is no longer a fire. The query checks
    // the class byte too, so a slot left over from an object that was replaced gives no answer.
    write_u8(in_slot(0), 40);
    EXPECT_EQ(ask(1), nothing) << "no longer of class 39";
}

TEST_F(StrafingFire, HomingRunsThirtyTicksPastItsCharacterThenEnds) {
    const vaddr target = character(3, 0, 0, -50);
    // The character is 50 away and the step is 100, so the first update already passes it. The
    // fire then forgets the character and gets a fixed target in the same direction.
    const uint32_t h = U32(call(game::strafe_start_homing, 0u, 0u, 0u, target, 26u, float_bits(100.0f)));
    ASSERT_EQ(h, 1u);
    const vaddr fire = in_slot(0);
    update(fire);
    EXPECT_EQ(read_u32(fire + sf::target_char), 0u);
    EXPECT_EQ(read_u32(fire + sf::run_out), 30u);
    // The new target is the character's place plus 500 times the way that was left: -50 - 500 x 50
    // = -25050. It is so far off that the fire cannot reach it in the 30 ticks it still has.
    EXPECT_EQ(vec(fire + sf::target), (std::array<float, 3>{0, 0, -50 - 500 * 50}));
    EXPECT_EQ(vec(fire + sf::aim), (std::array<float, 3>{0, 0, -100})) << "the aim is not stopped at the character";
    // The run-out count of 30 was set by the first update. The next 29 leave the fire alive and
    // the thirtieth ends it, which also clears its slot.
    for (int k = 0; k < 29; k++) update(fire);
    EXPECT_TRUE(alive(fire));
    update(fire);
    EXPECT_FALSE(alive(fire));
    EXPECT_EQ(in_slot(0), 0u);

    // A freed target character ends the fire at once.
    const vaddr gone = character(4, 0, 0, -5000);
    call(game::strafe_start_homing, 0u, 0u, 0u, gone, 26u, float_bits(10.0f));
    // A character whose first word is 0 is no longer in use. The fire looks at that word before it
    // takes the position, or it would chase whatever is put into the slot next.
    write_u32(gone, 0);
    update(in_slot(0));
    EXPECT_TRUE(list(39).empty());
}

// The way left to the target is measured across all three axes, through the
// length routine.
TEST_F(StrafingFire, TheWayToTheTargetIsMeasuredByVec3Length) {
    // The way is tested (against the step, and for 0) before it divides.
    const vaddr target = character(3, 30, 40, -120);
    ASSERT_EQ(U32(call(game::strafe_start_homing, 0u, 0u, 0u, target, 26u, float_bits(100.0f))), 1u);
    test::LengthSpy lengths(neighbours, fn::vec3_length, game::vec3_length);
    test::LengthSpy fast(neighbours, fn::fast_vec3_length, game::fast_vec3_length);
    update(in_slot(0));
    EXPECT_TRUE(lengths.saw({30.0f, 40.0f, -120.0f}));
    EXPECT_TRUE(fast.seen().empty());
    // It steps 100 of the 130: the way times the step over the length.
    const float k = 100.0f / 130.0f;
    // The comparison is exact, so the order of the arithmetic counts: the factor 100 / 130 is made
    // first, and each part of the way is then multiplied by it.
    EXPECT_EQ(vec(in_slot(0) + sf::aim), (std::array<float, 3>{30.0f * k, 40.0f * k, -120.0f * k}));
}

TEST_F(StrafingFire, ShotsFromTheSourceAtTheFloorCarryTheHitRecord) {
    // The rate of 2.5 adds to a credit that starts from a draw of 0. One shot is taken off at a
    // time, which leaves 1.5 and then 0.5, so two shots are fired and a half stays for the next
    // frame.
    write_f32(sfd::shot_rate, 2.5f);  // two shots this frame
    write_f32(sfd::shot_rate + 8, 1.0f);
    write_f32(sfd::shot_reach, 33.0f);
    write_f32(sfd::floor_start, -7.0f);
    // The floor contact answers with a height of 20, packed corners, a surface word, a kind byte
    // of 2 for a dynamic object and that object's address. Each value differs from the others, so
    // every field of the hit record can be traced back to the one it was copied from.
    neighbours.fake(fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        const vaddr contact = neighbours.last(fn::floor_find_cached).address("contact");
        game::write_f32(r, contact, 20.0f);
        game::write_u32(r, contact + 0x18, 0x1234);   // surface word
        game::write_u8(r, contact + 0x1D, 2);          // a dynamic object's floor
        game::write_u32(r, contact + 0x20, 0x80700000);
        game::write_u16(r, contact + 4, 0xBEEF);
        c->r2 = 1;
    });
    std::vector<std::vector<uint8_t>> records;
    int traced = 0;
    neighbours.fake(fn::ray_hit_trace, [&](uint8_t* r, recomp_context* c) {
        std::vector<uint8_t> b(100);
        game::read_bytes(r, neighbours.last(fn::ray_hit_trace).address("prev"), b.data(), 100);
        records.push_back(b);
        // The first trace returns an object and the second none. The shot kind follows from it: it
        // is 1 until a shot object has been made in this update, and 2 for the shots after that.
        c->r2 = traced++ == 0 ? 0x80710000 : 0;
    });
    const vaddr source = 0x80680000;
    vec(source, 0, 1000, 0);
    const uint32_t start[3] = {0, 0, 0};
    for (uint32_t k = 0; k < 3; k++) write_u32(source + 12 + 4 * k, start[k]);
    const vaddr fire = U32(call(game::strafe_start_vector, source, source + 12, 0u, 100u));
    ASSERT_NE(fire, 0u);
    // These three writes turn a fire that follows a vector into one with a fixed target 1000 units
    // along -z. The first kind would fire with kind 2 from the start, and the change from 1 to 2
    // could not be seen.
    write_u16(fire + sf::life, 100);
    write_u32(fire + sf::vector_target, 0);  // a fixed target after all: shot kind 1 first
    write_f32(fire + sf::target + 8, -1000.0f);
    draws->script_unit({0.0f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f,    // credit, path point, radius, start, widths
                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    draws->script_u32({0, 20});
    update(fire);
    const auto shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(word(shots[0], 19), 1u) << "the first shot of the update";
    EXPECT_EQ(word(shots[1], 19), 2u) << "after a shot object was made";
    EXPECT_EQ(word(shots[0], 20), 26u);
    EXPECT_EQ(shots[0].words({"trace", "test_chars", "sprite_byte", "filter"}), (std::vector<uint32_t>{0, 0, 255, 0xFFFFFFFFu}));
    EXPECT_EQ(real(shots[0], 7), 33.0f);
    EXPECT_EQ(word(shots[0], 11), 100u) << "alpha 80 + 20";
    // Width and length come from the last two draws of the first shot: 10 + 50 x 0.25 = 22.5 and
    // 160 + 191 x 0.5 = 255.5.
    EXPECT_EQ(real(shots[0], 8), 10.0f + 50.0f * 0.25f);
    EXPECT_EQ(real(shots[0], 9), 160.0f + 191.0f * 0.5f);
    // The record: floor point Q below P, the start moved 95 units along.
    const auto& b = records[0];
    auto f32 = [&](uint32_t at) {
        // The record is a copy of big-endian game memory, so its words are put together byte by
        // byte from the highest down before they are read as floats.
        return std::bit_cast<float>(uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]);
    };
    // P lies 129 x 0.5 from the path's point at angle 0 (along z), the point
    // half way along this tick's step of (0, 0, -10); the shot runs from the
    // source toward it, 980 down and 59.5 across.
    const float reach = std::hypot(980.0f, 59.5f);
    EXPECT_NEAR(f32(0x08), 0.0f, 1e-4f);
    EXPECT_EQ(f32(0x08 + 4), 20.0f);
    // Half of the tick's step is z = -5, and the random offset of 129 x 0.5 = 64.5 at angle 0 is
    // added along z. That gives 59.5, which is also the 59.5 across in the length below.
    EXPECT_FLOAT_EQ(f32(0x08 + 8), 0.5f * -10.0f + 64.5f);
    EXPECT_EQ(f32(0x14 + 4), 20.0f);
    EXPECT_FLOAT_EQ(f32(0x2C + 4), 1000.0f - 95.0f * 980.0f / reach);
    // The whole way is the root of 980 squared + 59.5 squared, about 981.8. The start was moved 95
    // along it, so 886.8 are left. The direction at +0x38 stays the unit vector of the whole way,
    // with a y part of -980 / 981.8.
    EXPECT_FLOAT_EQ(f32(0x04), reach - 95.0f);
    EXPECT_FLOAT_EQ(f32(0x38 + 4), -980.0f / reach);
    EXPECT_EQ(b[0x44], 0xBE);
    EXPECT_EQ(b[0x59], 1);
    EXPECT_EQ(f32(0x5C), std::bit_cast<float>(0x80700000u));
    EXPECT_EQ(f32(0x60), std::bit_cast<float>(0x1234u));
    EXPECT_FLOAT_EQ(read_f32(fire + sf::shot_credit), 0.5f);
}

// A shot of length zero has no direction to normalise. The source is at height 20, the floor is
// found at 20, and a radius draw of 0 puts the floor point right under the path's point at the
// origin, so start and end are the same point.
TEST_F(StrafingFire, AShotWhoseFloorPointIsItsStartHasNoLength) {
    write_f32(sfd::shot_rate, 1.5f);
    write_f32(sfd::shot_rate + 8, 1.0f);
    neighbours.fake(fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(fn::floor_find_cached).address("contact"), 20.0f);
        c->r2 = 1;
    });
    std::vector<uint8_t> record(100);
    neighbours.fake(fn::ray_hit_trace, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::ray_hit_trace);
        game::read_bytes(r, received.address("prev"), record.data(), 100);
        for (uint32_t k = 0; k < 3; k++) start[k] = game::read_f32(r, received.address("start") + 4 * k);
    });
    const vaddr source = 0x80680000;
    vec(source, 0, 20, 0);
    for (uint32_t k = 0; k < 6; k++) write_u32(source + 12 + 4 * k, 0);
    const vaddr fire = U32(call(game::strafe_start_vector, source, source + 12, source + 24, 100u));
    ASSERT_NE(fire, 0u);
    // Five draws are queued: the credit, the path point and the radius, then the two widths. An
    // ordinary shot draws its random start between them. The check that none is left over at the
    // end shows that this shot goes without it.
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.5f, 0.5f});
    draws->script_u32({0, 0});
    update(fire);
    ASSERT_EQ(made(fn::ray_hit_trace).size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 4, record.begin() + 8), std::vector<uint8_t>(4, 0)) << "+0x04 stays 0";
    EXPECT_EQ(start, (std::array<float, 3>{0, 20, 0})) << "no random head start without a direction";
    EXPECT_EQ(word(made(fn::ray_hit_trace)[0], 19), 2u) << "a vector-following fire fires kind 2";
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(StrafingFire, SoundsCloseWithTheFireAndTheCallbackPostsItsWord) {
    const vaddr target = character(3, 0, 0, -5000);
    // The first three arguments are the place the sound is heard from, apart from the three that
    // follow, where the fire starts. Speed 1 toward a character 5000 away keeps the fire going for
    // the whole test.
    const uint32_t h = U32(call(game::strafe_start_homing_sound, 100u, 200u, U32(-300), 0u, 0u, 0u, target, 26u,
                                float_bits(1.0f)));
    ASSERT_EQ(h, 1u);
    const auto started = made(fn::sound_play_at_position);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].u32("id"), 720u);
    EXPECT_EQ(static_cast<int16_t>(started[0].u32("z")), -300);
    EXPECT_EQ(word(started[0], 7), game::fn::strafe_sound_callback.address);
    const vaddr fire = in_slot(0);
    // The handle returned by the sound service, 0x55, is kept in the fire. Finishing the fire
    // needs it to stop the loop, and then plays sound 727 once at the same place.
    EXPECT_EQ(read_u16(fire + sf::sound), 0x55);
    call(game::strafe_finish_by_handle, 1u);
    ASSERT_EQ(made(fn::sound_stop).size(), 1u);
    EXPECT_EQ(made(fn::sound_stop)[0].u32("handle"), 0x55u);
    const auto closing = made(fn::sound_play_3d);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].u32("id"), 727u);
    EXPECT_EQ(word(closing[0], 7), static_cast<uint32_t>(-300));
    EXPECT_EQ(word(closing[0], 9), 6000u);

    const vaddr w = 0x80690000;
    write_u32(w, 0);
    // The callback gets the address of a word. A word of 0 makes it return 1 and post nothing, and
    // any other value, 77 here, is posted as a request with a return of 0.
    EXPECT_EQ(U32(call(game::strafe_sound_callback, 0u, 0u, w)), 1u);
    write_u32(w, 77);
    EXPECT_EQ(U32(call(game::strafe_sound_callback, 0u, 0u, w)), 0u);
    ASSERT_EQ(made(fn::sound_post_request).size(), 1u);
    EXPECT_EQ(made(fn::sound_post_request)[0].u32("value"), 77u);
}

// Without a vector target the fire shows sprites at its source at their own
// rate, each with its frame, alpha and size drawn.
TEST_F(StrafingFire, SpritesAtTheSourceComeAtTheirRate) {
    write_f32(sfd::sprite_rate, 0.02f);
    write_f32(sfd::sprite_scale, 1.5f);
    write_f32(sfd::sprite_scale + 4, 2.0f);
    ASSERT_EQ(line(0, 0), 1u);
    const vaddr fire = in_slot(0);
    vec(fire + sf::source, 5.0f, 6.0f, 7.0f);
    // Draws are taken in a fixed order: the shot credit, the sprite credit, and then for each
    // sprite two whole numbers and a size. The shot rate is not set, so no shots come between them
    // and the recorded order is easy to read.
    draws->script_unit({0.0f, 0.2f, 0.5f, 0.25f});  // the shot credit, the sprite credit, two sizes
    draws->script_u32({5, 300, 2, 10});             // frame and alpha of each sprite
    update(fire);
    EXPECT_EQ(draws->order(), "RR" "UUR" "UUR");
    const auto sprites = made(fn::follow_sprite_companion);
    // The credit is (56 + 235 x 0.2) x 0.02 = 2.06. Two sprites are taken from it, and 0.06 is
    // kept for the next update, as the last check shows.
    ASSERT_EQ(sprites.size(), 2u) << "(56 + 235 x 0.2) x 0.02 x 1: two";
    struct Sprite {
        uint32_t frame, alpha;
        float size;
    };
    // For the first sprite 5 & 3 is 1, giving frame 7, and 300 % 156 is 144, giving alpha 244. For
    // the second it is 8 and 110. The sizes are 1.5 + 0.5 x 2 = 2.5 and 1.5 + 0.25 x 2 = 2.
    const Sprite expected[2] = {{(5 & 3) + 6, 300 % 156 + 100, 1.5f + 0.5f * 2.0f}, {(2 & 3) + 6, 10 % 156 + 100, 1.5f + 0.25f * 2.0f}};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<uint32_t>{sprites[i].u32("lifetime"), sprites[i].u32("alpha"), sprites[i].address("position"),
                                         sprites[i].u32("view_mask"), sprites[i].u32("tag"), sprites[i].u32("group")}),
                  (std::vector<uint32_t>{expected[i].frame, expected[i].alpha, fire + sf::source, 255, 255, 0}));
        EXPECT_FLOAT_EQ(sprites[i].f32("size"), expected[i].size);
    }
    EXPECT_NEAR(read_f32(fire + sf::sprite_credit), 0.06f, 1e-5);
}

// The looping sound starts at the source with its far and near distances,
// and the closing sound plays there with its own.
TEST_F(StrafingFire, TheFiresSoundsCarryTheirDistances) {
    const vaddr target = character(3, 0, 0, -5000);
    // An x of 70000 does not fit in 16 bits, and 70000 - 65536 = 4464 is what both sounds are
    // given. The place is cut when it is stored, so the closing sound agrees with the looping one.
    ASSERT_EQ(U32(call(game::strafe_start_homing_sound, 70000u, 200u, U32(-300), 0u, 0u, 0u, target, 26u,
                       float_bits(1.0f))),
              1u);
    const auto started = made(fn::sound_play_at_position);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{started[0].u32("x"), started[0].u32("y"), started[0].u32("volume"),
                                     started[0].u32("far"), started[0].u32("near"), started[0].u32("data1"),
                                     started[0].u32("data2"), started[0].u32("flags"), started[0].u32("pitch")}),
              (std::vector<uint32_t>{70000 & 0xFFFF, 200, 24000, 6000, 1000, 0, 0, 0, 0}))
        << "the low 16 bits of the source";
    call(game::strafe_finish_by_handle, 1u);
    const auto closing = made(fn::sound_play_3d);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{closing[0].u32("volume"), closing[0].u32("x"), closing[0].u32("y"),
                                     closing[0].u32("near"), closing[0].u32("far")}),
              (std::vector<uint32_t>{24000, 70000 & 0xFFFF, 200, 1000, 6000}));
}

namespace tr = game::tracer;
namespace vd = game::volley_data;

class Tracers : public test::GunfireFixture {
protected:
    static constexpr vaddr object = 0x80700000, points = 0x80710000;
    void SetUp() override {
        GunfireFixture::SetUp();
        neighbours.fake(fn::sprite_effect_create_std, [this](uint8_t* r, recomp_context* c) {
            if (refuse) {
                c->r2 = 0;
                return;
            }
            // The object is cleared before it is filled, so nothing from an earlier spawn is left,
            // such as a hit point. The caller's 88-byte template is copied to +0x18, and the
            // vertex template at +0xC0 gets bytes counting up from 0x40, which can be recognised
            // wherever they are copied.
            for (vaddr a = object; a < object + 320; a += 4) game::write_u32(r, a, 0);
            const test::DeclaredCall call = neighbours.last(fn::sprite_effect_create_std);
            for (uint32_t k = 0; k < 88; k++)
                game::write_u8(r, object + 0x18 + k, game::read_u8(r, call.address("source") + k));
            const uint32_t colour[4] = {call.u32("motion"), call.u32("motion2"), call.u32("end"), call.u32("builder")};
            for (uint32_t k = 0; k < 4; k++) game::write_u8(r, object + 0x70 + k, static_cast<uint8_t>(colour[k]));
            for (uint32_t k = 0; k < 64; k++) game::write_u8(r, object + 0xC0 + k, static_cast<uint8_t>(0x40 + k));
            game::write_u8(r, object + 0x0C, static_cast<uint8_t>(call.u32("tag")));
            game::write_u8(r, object + 0x01, static_cast<uint8_t>(call.u32("group")));
            c->r2 = object;
        });
        neighbours.fake(fn::decal_on_surface_at);
        write_u32(0x800DBEF4, points + 0x800);  // the level's scenery objects, flags clear
        // Hit routines are reached by index through a table. Entry 0 is the one that leaves a
        // mark. The other entries are not set here, and an index of -1 asks for no routine.
        write_u32(game::tracer_data::hit_handlers, game::fn::tracer_hit_mark.address);
    }
    vaddr spawn(std::array<float, 3> from, std::array<float, 3> dir, float speed, uint32_t test, int32_t on_hit,
                uint32_t life = 100) {
        vec(points, from[0], from[1], from[2]);
        vec(points + 12, dir[0], dir[1], dir[2]);
        return U32(call(game::tracer_spawn, points, points + 12, float_bits(speed), float_bits(3.0f), float_bits(40.0f),
                        9u, 1u, test, 200u, life, U32(on_hit)));
    }
    // The line test answers with a hit at the given point. The object index is -1 for the fixed
    // world, and any other value names a movable object whose flags decide whether it stops a
    // tracer.
    void hit_at(std::array<float, 3> p, int32_t object_index = -1) {
        neighbours.fake(fn::col_segment_test, [p, object_index, this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall call = neighbours.last(fn::col_segment_test);
            game::write_f32(r, call.address("out_x"), p[0]);
            game::write_f32(r, call.address("out_y"), p[1]);
            game::write_f32(r, call.address("out_z"), p[2]);
            game::write_u32(r, call.address("out_tri"), 0x80720000);
            game::write_u16(r, call.address("out_vertices"), 0x1111);
            game::write_u32(r, call.address("out_object"), U32(object_index));
            c->r2 = 1;
        });
    }
    int32_t move() { return static_cast<int32_t>(call(game::tracer_move, object)); }
    bool refuse = false;
};

TEST_F(Tracers, SpawnBuildsTheTemplateAndKnowsTheHitPoint) {
    hit_at({0, 0, -25});
    // The two draws choose the mirroring. 3 is odd and sets its bit, and 4 is even and leaves the
    // other clear, so the flip word is 2.
    draws->script_u32({3, 4});
    ASSERT_EQ(spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 1, 0), object);
    const auto made_it = made(fn::sprite_effect_create_std);
    ASSERT_EQ(made_it.size(), 1u);
    EXPECT_EQ(
        (std::vector<uint32_t>{made_it[0].u32("motion"), made_it[0].u32("motion2"), made_it[0].u32("end"), word(made_it[0], 4),
                               word(made_it[0], 5), word(made_it[0], 6), word(made_it[0], 7)}),
        (std::vector<uint32_t>{15, 21, 0, 15, 2, 48, 9}))
        << "handlers, mirror bits 2 + 0, tail, tag";
    EXPECT_EQ(read_u8(object + 0x18), 65);
    EXPECT_EQ(read_u16(object + 0x1A), 0x2301);
    EXPECT_EQ(read_u16(object + tr::life), 100);
    EXPECT_EQ(read_f32(object + tr::speed), 10.0f);
    EXPECT_EQ(read_u32(object + 0x58), 1u);
    EXPECT_EQ(read_u8(object + tr::alpha), 200);
    EXPECT_EQ(read_u8(object + 0x5D), 255);
    EXPECT_EQ(read_u8(object + tr::hit_block), 1);
    EXPECT_EQ(read_f32(object + tr::hit_point + 8), -25.0f);
    EXPECT_EQ(read_u32(object + tr::triangle), 0x80720000u);
    EXPECT_EQ(read_u16(object + tr::corners), 0x1111);
    // The side tells which side of the hit point the tracer starts on. Later updates compare
    // against it, and a change of side means that the point was passed.
    EXPECT_EQ(read_f32(object + tr::side), 1.0f);

    // A movable object whose flag bit is clear is flown through.
    hit_at({0, 0, -25}, 3);
    // The scenery flags at points + 0x800 are clear, so object 3 does not stop the tracer. The hit
    // is dropped even though the line test reported one, and the tracer will fly for its whole
    // life.
    spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 1, 0);
    EXPECT_EQ(read_u8(object + tr::hit_block), 0);
    neighbours.clear_calls();
    spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 0, 0);
    EXPECT_TRUE(made(fn::col_segment_test).empty()) << "no test, no hit point";
    EXPECT_EQ(read_u8(object + tr::hit_block), 0);
    refuse = true;
    EXPECT_EQ(spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 1, 0), 0u);
}

TEST_F(Tracers, ATracerEndsOnTheUpdatePassingTheHitPointAndCallsItsHitRoutine) {
    hit_at({0, 0, -25});
    spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 1, 0);
    std::vector<int32_t> results;
    // The test comes before the move. The four calls test z = 0, -10, -20 and -30, and the last of
    // these is beyond -25, so it returns 0. The move is still made, which is why the position ends
    // at -40.
    for (int k = 0; k < 4; k++) results.push_back(move());
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 1, 0})) << "at -30 it has passed -25";
    EXPECT_EQ(read_f32(object + tr::position + 8), -40.0f) << "it still moves on the update that ends it";
    const auto marks = made(fn::decal_on_surface_at);
    // The mark goes on the hit point, -25, and not on the tracer's own place 15 units further. Its
    // surface is described by the corner and triangle words saved at the spawn, so the world is
    // not searched a second time.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].address("packed"), object + tr::corners);
    EXPECT_EQ(real(marks[0], 6), -25.0f);
    EXPECT_EQ(real(marks[0], 7), 50.0f);
    EXPECT_EQ(word(marks[0], 12), 9u);
    EXPECT_EQ(marks[0].words({"motion", "end", "flip", "tail", "group"}), (std::vector<uint32_t>{0, 0, 0, 0, 1}));

    // No hit routine: it ends without a mark; an index past the table too.
    for (int32_t on_hit : {-1, 4, 100}) {
        spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 1, on_hit);
        for (int k = 0; k < 3; k++) move();
        EXPECT_EQ(move(), 0) << on_hit;
    }
    EXPECT_EQ(made(fn::decal_on_surface_at).size(), 1u);

    // Starting beyond the hit point (seen from the origin) its side is -1: it
    // flies until it passes the point.
    spawn({0, 0, -50}, {0, 0, 1}, 10.0f, 1, -1);
    EXPECT_EQ(read_f32(object + tr::side), -1.0f);
    results.clear();
    for (int k = 0; k < 4; k++) results.push_back(move());
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 1, 0})) << "at -20 it has passed -25";

    // Flying perpendicular to the hit point's position vector it never passes.
    hit_at({100, 0, 0});
    spawn({100, 0, 50}, {0, 0, -1}, 10.0f, 1, 0);
    for (int k = 0; k < 20; k++) EXPECT_EQ(move(), 1) << k;
}

TEST_F(Tracers, ATracerMovesByItsDirectionTimesItsSpeedThenTheFrameTime) {
    spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 0, -1);
    vec(object + tr::position, 12.5f, -3.3f, 40.1f);
    vec(object + tr::direction, 0.36f, -0.48f, 0.8f);
    write_f32(object + tr::speed, 7.9f);
    write_f32(frame_time, 3.1f);
    EXPECT_EQ(move(), 1);
    // The speed and the time taken together first would come out a step off in x and z.
    EXPECT_EQ(read_f32(object + tr::position), 21.31639862060547f);
    EXPECT_EQ(read_f32(object + tr::position + 4), -15.05519962310791f);
    EXPECT_EQ(read_f32(object + tr::position + 8), 59.69199752807617f);
}

TEST_F(Tracers, TheQuadFadesToItsTailAndTheAlphaFollowsTheLife) {
    write_u8(0x800BE9C0, 0);  // frame_parity
    spawn({0, 0, 0}, {0, 0, -1}, 10.0f, 0, -1);
    vec(cameras + 0x2F8, 100, 0, -20);
    const vaddr buffer = U32(call(game::tracer_build_quad, object, 0u));
    ASSERT_NE(buffer, 0u);
    const vaddr block = read_u32(object + tr::scratch_slots);
    // The scratch block has two halves of 64 bytes, one for each frame parity. Both are filled
    // with the same template, because the builder only writes positions and alphas later and
    // leaves the texture coordinates as they came.
    EXPECT_EQ(read_u8(block + 8), 0x48) << "both halves start from the vertex template";
    EXPECT_EQ(read_u8(block + 64 + 9), 0x49);
    // The head H is at the origin, and the tail T is 40 back along the direction, at z = 40. The
    // eye is off to the side in x, so the side of the quad runs along y with a half width of 3.
    const int16_t want[4][3] = {{0, 3, 0}, {0, 3, 40}, {0, -3, 40}, {0, -3, 0}};  // H - w, T - w, T + w, H + w
    const uint8_t alpha[4] = {200, 0, 0, 200};
    for (uint32_t k = 0; k < 4; k++) {
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(buffer + 16 * k + 2 * i)), want[k][i]) << k << i;
        EXPECT_EQ(read_u8(buffer + 16 * k + 15), alpha[k]) << k;
        EXPECT_EQ(read_u8(buffer + 16 * k + 8), 0x40 + 16 * k + 8) << "texture coordinates as copied";
    }
    // Seen end on: a quad of no width.
    vec(cameras + 0x2F8, 0, 0, -500);
    call(game::tracer_build_quad, object, 0u);
    EXPECT_EQ(read_u16(buffer + 2), 0);
    EXPECT_EQ(read_u16(buffer + 48 + 2), 0);

    // The alpha is held to 32 for each tick of life left. At 5 ticks the limit is 160 and cuts 200
    // down, at 7 it is 224 and leaves 200 and 100 alone, at 9 it is 288 and above any byte, and at
    // 0 it takes the alpha to 0.
    for (auto [life, before, after] : {std::array<int, 3>{5, 200, 160}, {7, 200, 200}, {7, 100, 100}, {9, 255, 255}, {0, 50, 0}}) {
        write_u16(object + tr::life, static_cast<uint16_t>(life));
        write_u8(object + tr::alpha, static_cast<uint8_t>(before));
        EXPECT_EQ(call(game::tracer_fade_tail, object), 1);
        EXPECT_EQ(read_u8(object + tr::alpha), after) << life << " " << before;
        EXPECT_LE(read_u8(object + tr::alpha), std::max(life * 32, after));
    }
}

// A slanted tracer seen from off every axis: its side, the streak (24, 0, -32)
// crossed with the way to the eye, is measured by the length routine.
TEST_F(Tracers, TheSideOfASlantedQuadIsMeasuredByTheLengthRoutine) {
    write_u8(0x800BE9C0, 0);  // frame_parity
    spawn({0, 0, 0}, {0.6f, 0, -0.8f}, 10.0f, 0, -1);
    vec(cameras + 0x2F8, 100, 50, -20);
    test::LengthSpy lengths(neighbours, fn::fast_vec3_length, game::fast_vec3_length);
    ASSERT_NE(U32(call(game::tracer_build_quad, object, 0u)), 0u);
    ASSERT_EQ(lengths.seen().size(), 1u);
    // (24, 0, -32) crossed with the eye at (100, 50, -20) has three parts that are not zero, so
    // the length handed over depends on all the axes.
    const game::Vec3 w = lengths.seen()[0];
    EXPECT_TRUE(w.x != 0.0f && w.y != 0.0f && w.z != 0.0f) << w.x << " " << w.y << " " << w.z;

    // Seen from (-200, 0, 143) the side is (0, 2968, 0): scaled by the half
    // width over its length it comes to 2.99999976, so each corner lies 2
    // from the streak (the side times the half width, then divided, gives 3).
    vec(cameras + 0x2F8, -200, 0, 143);
    const vaddr buffer = U32(call(game::tracer_build_quad, object, 0u));
    ASSERT_NE(buffer, 0u);
    // This checks the host's own float arithmetic. If it did not round the same way, the corners
    // below would be expected for a reason that does not hold.
    EXPECT_EQ(2968.0f * (3.0f / 2968.0f), 2.99999976f);
    const int16_t want[4][3] = {{0, -2, 0}, {-24, -2, 32}, {-24, 2, 32}, {0, 2, 0}};  // H - w, T - w, T + w, H + w
    for (uint32_t k = 0; k < 4; k++)
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(buffer + 16 * k + 2 * i)), want[k][i]) << k << i;
}

class TracerVolleys : public Tracers {
protected:
    void SetUp() override {
        Tracers::SetUp();
        neighbours.fake(fn::spawn_simple_object_nq, [this](uint8_t*, recomp_context* c) { c->r2 = volley_object; });
        player = character(0, 0, 0, -1000);
        // Presets are 16 bytes each: a chance, three routine indices for source, target and sweep,
        // the base and span of a tracer's life, and a flag for the hit test. An index of 0xFF
        // stands for none, which leaves the world origin as the target and no sweep.
        const vaddr e = vd::presets + 16 * 2;
        write_f32(e, 1.0f);  // always
        write_bytes(e + 4, {1, 0xFF, 0xFF});
        write_u16(e + 8, 10);
        write_u16(e + 10, 5);
        write_u8(e + 12, 1);
        // Each of the three tables gets its entry 1. The words are the routines' addresses in the
        // game, through which the preset's indices are called.
        write_u32(vd::source_routines + 4, 0x150E6F18);  // six boxes
        write_u32(vd::target_routines + 4, 0x150E70CC);  // the character
        write_u32(vd::sweep_routines + 4, 0x150E71E4);   // fixed
        for (uint32_t k = 0; k < 6; k++) {
            const vaddr box = points + 0x100 + 24 * k;
            // The boxes are held by address, each as a low and a high corner of 12 bytes. Box k
            // starts at x = 100 k, so the x of a source tells which box it was taken from.
            write_u32(vd::six_boxes + 4 * k, box);
            vec(box, 100.0f * k, 50, 0);
            vec(box + 12, 100.0f * k + 10, 50, 20);
        }
        write_f32(vd::rate_scale, 2.0f);
        write_f32(vd::rate_scale + 4, 0.5f);
        write_f32(vd::speed_scale, 1.0f);
        write_f32(vd::size_scale, 1.0f);
        write_f32(vd::phase_wrap, 6.0f);
        for (vaddr a = volley_object; a < volley_object + 0x70; a += 4) write_u32(a, 0);
    }
    void trigger(uint32_t preset) { call(game::script_handler_object, player, 0u, 0u, preset); }
    vaddr player = 0;
    static constexpr vaddr volley_object = 0x80730000;
};

TEST_F(TracerVolleys, PresetsStartVolleysOnlyWithASourceAndASidewaysLine) {
    draws->script_unit({0.0f, 0.5f, 0.0f, 0.5f, 0.5f});  // chance, box point, rate, speed, lifetime
    // Box 4 runs from (400, 50, 0) to (410, 50, 20), and a fraction of 0.5 gives its middle, (405,
    // 50, 10). The rate is 2 x 0 + 0.5, and the lifetime 30 + 70 x 0.5 = 65.
    draws->script_u32({4});                              // box 4
    trigger(2);
    const auto made_it = made(fn::spawn_simple_object_nq);
    ASSERT_EQ(made_it.size(), 1u);
    EXPECT_EQ(made_it[0].u32("timer"), 65u) << "lifetime 30 + 35";
    EXPECT_EQ(word(made_it[0], 4), 11u);
    EXPECT_EQ(made_it[0].words({"expire", "update", "flags"}), (std::vector<uint32_t>{0xFFFFFFFFu, 15, 1}));
    const vaddr p = volley_object + vd::payload_offset;
    EXPECT_EQ(vec(p + game::volley::source), (std::array<float, 3>{405, 50, 10}));
    EXPECT_EQ(read_f32(p + game::volley::rate), 0.5f);
    EXPECT_EQ(read_f32(p + game::volley::speed), 200.0f);
    EXPECT_EQ(read_u16(p + game::volley::life_base), 10);
    EXPECT_EQ(read_u8(p + game::volley::test), 1);
    for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(read_f32(p + 4 * k), 0.0f) << "no sweep: yaw and pitch 0";

    // Source -1, a preset or routine index past its table, a refused chance,
    // a source straight above the world origin target: nothing.
    write_u8(vd::presets + 16 * 3 + 4, 0xFF);
    write_f32(vd::presets + 16 * 3, 1.0f);
    write_f32(vd::presets + 16 * 4, 1.0f);
    write_u8(vd::presets + 16 * 4 + 4, 3);
    write_f32(vd::presets + 16 * 5, 0.5f);
    write_u8(vd::presets + 16 * 5 + 4, 1);
    write_f32(vd::presets + 16 * 6, 1.0f);
    write_bytes(vd::presets + 16 * 6 + 4, {1, 0xFF, 0xFF});
    // All the boxes now stand on the y axis, so the line from any source in them to the origin has
    // no part along x or z. There is no yaw to take from it, and the volley is turned down.
    for (uint32_t k = 0; k < 6; k++) vec(points + 0x100 + 24 * k, 0, 100, 0), vec(points + 0x100 + 24 * k + 12, 0, 300, 0);
    neighbours.clear_calls();
    draws->script_unit({0.9f});
    // Presets 22 and 200 lie past the table. They must be refused by the index itself, since
    // reading a row there would take its chance and its routine indices from unrelated memory.
    for (uint32_t preset : {3u, 4u, 5u, 6u, 22u, 200u}) trigger(preset);
    EXPECT_TRUE(made(fn::spawn_simple_object_nq).empty());
    call(game::script_handler_object, 0u, 0u, 0u, 2u);
    EXPECT_TRUE(made(fn::spawn_simple_object_nq).empty()) << "no character";
}

TEST_F(TracerVolleys, CreditTwoAndAHalfEmitsTwoAndKeepsAHalf) {
    const vaddr p = volley_object + vd::payload_offset;
    namespace vp = game::volley;
    write_u8(volley_object + 0x0C, 255);
    write_u8(volley_object + 0x01, 1);
    write_f32(p + vp::rate, 2.5f);
    write_f32(p + vp::yaw_phase, 5.5f);
    write_f32(p + vp::yaw_speed, 1.0f);
    write_f32(p + vp::speed, 200.0f);
    write_u16(p + vp::life_base, 10);
    write_u16(p + vp::life_span, 5);
    // Refused creations still count as emitted: the credit and the phases advance as usual. This
    // also shows that a return of 0 is not written through.
    refuse = true;
    call(game::tracer_volley_update, volley_object);
    EXPECT_EQ(made(fn::sprite_effect_create_std).size(), 2u);
    EXPECT_FLOAT_EQ(read_f32(p + vp::credit), 0.5f);
    const float a = read_f32(p + vp::yaw_phase);
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 6.0f) << "the phase wraps into its range";
    // Each of the two tracers steps the phase by 1 / 2.5 = 0.4. From 5.5 that gives 6.3, and
    // taking off the wrap of 6 leaves 0.3.
    EXPECT_FLOAT_EQ(a, 5.5f + 2 * (1.0f / 2.5f) - 6.0f);

    write_f32(p + vp::rate, 0.4f);
    call(game::tracer_volley_update, volley_object);
    EXPECT_EQ(made(fn::sprite_effect_create_std).size(), 2u) << "0.9 is not above 1: nothing";

    // Pitched a quarter turn, not turned: a tracer from the source straight along y.
    refuse = false;
    write_f32(p + vp::credit, 0.0f);
    write_f32(p + vp::rate, 1.5f);
    // A pitch of a quarter turn points the tracer along y. The cosine of that float is not quite
    // zero, so the sideways part is compared with the y part instead of being expected to vanish.
    write_f32(p + vp::base_pitch, std::numbers::pi_v<float> / 2);
    vec(p + vp::source, 7.0f, 8.0f, 9.0f);
    draws->script_unit({0.25f, 0.5f});  // half width, length
    draws->script_u32({7, 3});          // alpha, life
    // The source, speed and life words set earlier still hold. The rate of 1.5 from a credit of 0
    // gives one tracer. Its half width is 0.25 x 300 + 100 = 175, its length 0.5 x 700 + 300 =
    // 650, and its life 10 + 3 ticks.
    call(game::tracer_volley_update, volley_object);
    ASSERT_EQ(made(fn::sprite_effect_create_std).size(), 3u);
    EXPECT_EQ(vec(object + game::tracer::position), (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ((std::vector<float>{read_f32(object + game::tracer::speed), read_f32(object + game::tracer::half_width),
                                  read_f32(object + game::tracer::length)}),
              (std::vector<float>{200.0f, 0.25f * 300 + 100, 0.5f * 700 + 300}));
    EXPECT_EQ(read_u8(object + game::tracer::alpha), 170 + 7);
    EXPECT_EQ(read_u16(object + game::tracer::life), 10 + 3);
    const auto d = vec(object + game::tracer::direction);
    EXPECT_NEAR(std::hypot(d[0], d[2]), 0.0f, 1e-4f * std::fabs(d[1]));
    EXPECT_GT(std::fabs(d[1]), 0.0f);
}

// Each tracer of a frame steps the phases and the time value by their share
// of the frame time over the frame's credit.
TEST_F(TracerVolleys, PhasesAndTimeStepByTheirShareOfTheFrame) {
    const vaddr p = volley_object + vd::payload_offset;
    namespace vp = game::volley;
    write_f32(frame_time, 1.5f);
    write_f32(p + vp::rate, 1.8f);
    write_f32(p + vp::time, 0.75f);
    write_f32(p + vp::yaw_phase, 1.0f);
    write_f32(p + vp::pitch_phase, 0.5f);
    write_f32(p + vp::yaw_speed, 1.3f);
    write_f32(p + vp::pitch_speed, -1.7f);
    refuse = true;
    call(game::tracer_volley_update, volley_object);
    ASSERT_EQ(made(fn::sprite_effect_create_std).size(), 2u);
    // The credit is 1.8 x 1.5 = 2.7, so two tracers leave and 0.7 stays. The steps are divided by
    // 2.7 and not by 2, so the two tracers cover only their share of the frame.
    const float c0 = 0.0f + 1.8f * 1.5f;
    const float time_step = (0.75f + 1.5f) / c0, yaw_step = 1.3f * 1.5f / c0, pitch_step = -1.7f * 1.5f / c0;
    EXPECT_EQ(read_f32(p + vp::yaw_phase), 1.0f + yaw_step + yaw_step);
    // The pitch goes 0.5 - 0.944 - 0.944 = -1.389, and 6 is added to bring it back into range,
    // about 4.611. This is the wrap from below, with the other test covering the one from above.
    EXPECT_EQ(read_f32(p + vp::pitch_phase), 0.5f + pitch_step + pitch_step + 6.0f) << "wrapped into [0, 6]";
    EXPECT_EQ(read_f32(p + vp::time), 0.75f + 1.5f - time_step - time_step);
    EXPECT_FLOAT_EQ(read_f32(p + vp::credit), c0 - 2.0f);
}

// The routines the preset's indices name, each called as its table calls it.
TEST_F(TracerVolleys, SourceTargetAndSweepRoutinesEachReadTheirOwnData) {
    const vaddr out = points + 0x400;
    // Two boxes: the first while the draw is below the chance; one fraction
    // for all three axes.
    const vaddr box_a = points + 0x300, box_b = points + 0x318;
    write_u32(vd::boxes, box_a);
    write_u32(vd::boxes + 4, box_b);
    vec(box_a, 0, 0, 0), vec(box_a + 12, 10, 20, 40);
    vec(box_b, 100, 100, 100), vec(box_b + 12, 200, 300, 500);
    write_f32(vd::first_box_chance, 0.5f);
    struct Pick {
        float chance;
        // The draw must be below the chance for the first box, so 0.25 takes it and 0.5, equal to
        // the chance, takes the second. There a fraction of 0.25 gives 100 + 25, 100 + 50 and 100
        // + 100.
        std::array<float, 3> point;
    } picks[] = {{0.25f, {2.5f, 5, 10}}, {0.5f, {125, 150, 200}}};
    for (const Pick& k : picks) {
        SCOPED_TRACE(k.chance);
        draws->script_unit({k.chance, 0.25f});
        call(game::volley_source_two_boxes, out);
        EXPECT_EQ(vec(out), k.point);
        EXPECT_EQ(draws->unused(), 0u);
    }
    // Two volumes: the low bit of the draw picks the second.
    neighbours.fake(fn::func_1514470C);
    write_u32(vd::volumes, 0x80790000);
    write_u32(vd::volumes + 4, 0x80790100);
    // 3 has its low bit set, so the second volume is handed to the scatter routine, which writes
    // its point straight into the caller's output.
    draws->script_u32({3});
    call(game::volley_source_two_volumes, out);
    const auto scatter = made(fn::func_1514470C);
    ASSERT_EQ(scatter.size(), 1u);
    EXPECT_EQ(scatter[0].address("entity"), 0x80790100u);
    EXPECT_EQ(scatter[0].address("point"), out);

    // Targets: the character, or around its kind-22 attachment.
    const vaddr c = character(3, 1, 2, 3), node = points + 0x500, owner = points + 0x600;
    call(game::volley_target_character, out, c);
    EXPECT_EQ(vec(out), (std::array<float, 3>{1, 2, 3}));
    // Attachments hang on the character in a list: the kind at +0x1C, the next at +0x14 and the
    // object at +0x10. The search has to find kind 22, and when the list ends without it the
    // character's own position is used.
    write_u32(c + 0x2F4, node);
    write_u16(node + 0x1C, 22);
    write_u32(node + 0x14, 0);
    write_u32(node + 0x10, owner);
    vec(owner + 0x38, 0.5f, 0.25f, -1.0f);
    draws->script_unit({0.5f});  // radius 130
    draws->script_u32({0x140});  // angle byte 64: sine 1, cosine 0
    call(game::volley_target_attachment, out, c);
    // The object's axis (0.5, 0.25, -1) is scaled by -80, giving (-40, -20, 80), and 100 is added
    // in height. The angle's low byte is 64 of 256, a quarter turn, so the whole radius of 130
    // goes to x and none to z.
    test::expect_vec_near(vec(out), {1 - 40 + 130, 2 - 20 + 100, 3 + 80 + 0}, 1e-3f, "beside the attachment");
    EXPECT_EQ(draws->unused(), 0u);
    write_u16(node + 0x1C, 21);
    call(game::volley_target_attachment, out, c);
    EXPECT_EQ(vec(out), (std::array<float, 3>{1, 2, 3})) << "no kind-22 attachment: the character";

    // Sweeps of d = (3, 4, 0): yaw atan2(3, 0), pitch atan2(3, 4), within the
    // game arctangent's error.
    const vaddr d = points + 0x700, o = points + 0x740;
    vec(d, 3, 4, 0);
    const float half_pi = std::numbers::pi_v<float> / 2, pitch = std::atan2(3.0f, 4.0f);
    const float wide[5] = {2, 3, 4, 5, 6};
    for (uint32_t k = 0; k < 5; k++) write_f32(vd::wide + 4 * k, wide[k]);
    // The draws go to the outputs in the order 2, 4, 6, 3, 5, 7. Outputs 2 to 5 take the table's
    // values 2, 5, 3 and 6 as factors, such as 0.75 x 5 = 3.75, and 6 and 7 are halved: 0.375 x
    // 0.5 = 0.1875.
    draws->script_unit({0.5f, 0.25f, 0.125f, 0.75f, 0.0625f, 0.375f});  // o2, o4, o6, o3, o5, o7
    call(game::volley_sweep_wide, points, points, d, o);
    const float want_wide[8] = {half_pi, pitch - 4, 1, 3.75f, 0.75f, 0.375f, 0.0625f, 0.1875f};
    for (uint32_t k = 0; k < 8; k++) EXPECT_NEAR(read_f32(o + 4 * k), want_wide[k], 1e-4f) << "wide o" << k;
    for (uint32_t k = 0; k < 7; k++) write_f32(vd::fixed + 4 * k, 11.0f + k);
    draws->script_unit({0.5f, 0.25f, 0.75f, 0.125f});  // o4, o6, o5, o7
    call(game::volley_sweep_fixed, points, points, d, o);
    // Here the base pitch is the table's 14 instead of the angle of d, and the speeds and
    // amplitudes come from the seven values 11 to 17. For example, output 4 is 0.5 x 12 = 6, and
    // output 7 is 0.125 x 17 = 2.125.
    const float want_fixed[8] = {half_pi, 14, 11, 15, 6, 12, 3.25f, 2.125f};
    for (uint32_t k = 0; k < 8; k++) EXPECT_NEAR(read_f32(o + 4 * k), want_fixed[k], 1e-4f) << "fixed o" << k;
    EXPECT_EQ(draws->unused(), 0u);
}

namespace tsd = game::tracer_shot_data;
namespace tss = game::tracer_shot;

class TracerShots : public test::GunfireFixture {
protected:
    static constexpr vaddr particle = 0x80740000, source = 0x80750000, points = 0x80760000, pulses = 0x80780000;
    void SetUp() override {
        GunfireFixture::SetUp();
        neighbours.fake_all(fn::particle_ring_spawn, fn::light_flash_random_b, fn::char_take_hit_effects,
                            fn::sound_update_pan);
        neighbours.fake(fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            const vaddr t = neighbours.last(fn::sprite_effect_create).address("source");
            quads.push_back({game::read_f32(r, t + 0x1C), game::read_f32(r, t + 0x20), game::read_f32(r, t + 0x24)});
            quad_alpha.push_back(game::read_u8(r, t + 0x44));
            // Each quad gets its own block of 0x200 bytes, reused after 32. The caller writes a
            // tail at +0x110 into what it is given, so one shared block would keep the last tail
            // and lose the others.
            c->r2 = pulses + 0x200 * ((quads.size() - 1) % 32);
        });
        neighbours.fake(fn::particle_spawn, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::particle_spawn);
            for (uint32_t k = 0; k < 124; k++)
                game::write_u8(r, particle + 0x10 + k, game::read_u8(r, received.address("source") + k));
            game::write_u8(r, particle + 0x0C, static_cast<uint8_t>(received.u32("tag")));
            game::write_u8(r, particle + 0x01, static_cast<uint8_t>(received.u32("group")));
            c->r2 = particle;
        });
        // The character test itself, with its body test and their maths.
        enter(fn::ray_cast_world_chars.address, game::ray_cast_world_chars);
        // The ray test calls its body test, and that one the normalising and sphere routines,
        // through their game addresses. All four have to be entered for a hit to be found by the
        // real geometry.
        enter(fn::char_ray_hit_body.address, game::char_ray_hit_body);
        enter(fn::vec3_normalize.address, game::vec3_normalize);
        enter(fn::ray_sphere_intersect.address, game::ray_sphere_intersect);
        // The shots' target filter 1 lets every character through.
        constexpr vaddr accept_all = 0x15001100;
        neighbours.fake(accept_all, gpr{1});
        write_u32(game::attack_data::ray_filters + 4, accept_all);
        // The two rates are quads per unit: one for 70 units of a shot's way and one for 20 units
        // of a trail particle's.
        write_f32(tsd::shot_per_unit, 1.0f / 70);
        write_f32(tsd::trail_per_unit, 1.0f / 20);
        write_f32(tsd::shot_alpha_scale, 1.0f);
        write_f32(tsd::trail_alpha_scale, 1.0f);
        write_f32(tsd::pulse_alpha_scale, 10.0f);
    }
    // A trace that hits at `distance` along `unit` (or misses with distance -1).
    void trace(float distance, float time_factor, float miss_time, std::array<float, 3> unit = {0, 0, -1}) {
        neighbours.fake(fn::ray_trace_segment, [=, this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::ray_trace_segment);
            const vaddr hit = received.address("out");
            // The caller hands over a plain direction or an aim direction, and the plain one goes
            // first if both are there. The vector is copied at once, because it may lie on the
            // caller's stack and be gone after the call.
            const vaddr chosen = received.address("dir") != 0 ? received.address("dir") : received.address("aim_dir");
            if (chosen != 0) trace_saw = vec(chosen);
            game::write_f32(r, hit + 0x04, distance);
            for (uint32_t k = 0; k < 3; k++) game::write_f32(r, hit + 0x38 + 4 * k, unit[k]);
            const vaddr flags = received.address("flags");
            // A miss clears bit 0 of the caller's flag byte, the bit that asks for a ring at the
            // end. The flight time is then the miss value, while for a hit it is the distance
            // times the time factor, 600 x 0.01 = 6.
            if (distance < 0) game::write_u8(r, flags, game::read_u8(r, flags) & ~1);
            game::write_f32(r, received.address("out_time"), distance < 0 ? miss_time : distance * time_factor);
            c->r2 = 1;
        });
    }
    // A shot at speed 100 with a time factor of 0.01, its inverse, so that the flight time fits
    // the distance. Without a hit it flies 3 ticks. The direction (0, 0, -2) is not a unit vector,
    // so the shot has to normalise it.
    void fire(uint32_t impact_flash, uint32_t sound = 0, std::array<float, 3> start = {0, 0, 0}) {
        vec(points, start[0], start[1], start[2]);
        vec(points + 12, 0, 0, -2);
        const auto f = float_bits;
        game::call(rdram, &ctx, game::tracer_shot_fire, points, points + 12, 0u, 0u, 0u, 0u, f(100.0f), f(0.01f),
                   f(3.0f), slot(1), 1u, impact_flash, 1u, 0u, 26u, 1u, sound, 0u, 255u, 1u);
    }
    int32_t update() { return static_cast<int32_t>(call(game::tracer_shot_update, particle)); }
    float z() { return read_f32(particle + 0x40); }

    std::vector<std::array<float, 3>> quads;
    std::vector<uint8_t> quad_alpha;
    std::array<float, 3> trace_saw{};  // the direction the trace was handed, while it ran
    // A character in the shot's way: in use, hittable, a body sphere of 20.
    vaddr target(uint32_t n, float z) {
        namespace cr = game::character_record;
        const vaddr c = character(n, 0, 0, z);
        // What the ray test wants of a character: a class word that is not 0, a flag that lets it
        // be hit, and a body of radius 20 centred on its position, with both ratios at 1 to make
        // it a sphere.
        write_u32(c + cr::class_word, 1);
        write_u32(c + cr::flags, 0x40);
        write_u16(c + cr::bounds_b_radius, 20);
        write_u16(c + cr::bounds_b_centre, 0);
        write_f32(c + cr::bounds_b_ratio, 1.0f);
        write_f32(c + cr::bounds_b_ratio_inv, 1.0f);
        return c;
    }
};

// The body test's two distances are the lengths from the start to the
// entry and exit points, across all three axes: a ray from (30, 40, 20)
// at a body sphere of 20 round (0, 0, -100), 130 away.
TEST_F(TracerShots, TheBodyTestMeasuresItsDistancesAlongASlantedRay) {
    // The way to the centre is (-30, -40, -120), 130 long, and the direction is that divided by
    // 130. It goes through the middle of the sphere, so entry and exit are 130 - 20 = 110 and 130
    // + 20 = 150 away.
    const vaddr c = target(3, -100.0f);
    const vaddr out = points + 0x100;
    ASSERT_EQ(game::fn::char_ray_hit_body(rdram, &ctx, 30.0f, 40.0f, 20.0f, -3.0f / 13, -4.0f / 13, -12.0f / 13,
                                          game::ptr(c), game::into(out), game::into(out + 12), game::into(out + 24),
                                          game::into(out + 28)),
              1u);
    EXPECT_NEAR(read_f32(out + 24), 110.0f, 1e-3f);
    EXPECT_NEAR(read_f32(out + 28), 150.0f, 1e-3f);
}

TEST_F(TracerShots, AHitAt600StopsOnItsEndPointWithTheRingAndLaysTrailsEvery70) {
    character(1, 0, 0, 0);
    trace(600.0f, 0.01f, 3.0f);
    write_f32(frame_time, 4.0f);
    neighbours.fake(fn::sound_play_3d, 0x77u);
    fire(0, 807, {15.0f, 25.0f, 0.0f});
    // The caller passed 0 for the flash, yet the bit is set, because the hit is further than 150
    // away.
    EXPECT_EQ(read_u8(particle + 0x170 + tss::flags) & 1, 1) << "beyond 150 the ring is forced on";
    EXPECT_EQ(read_f32(particle + 0x170 + tss::time_left), 6.0f);
    EXPECT_EQ(read_u8(particle + 0x10 + 0x61), 19);
    EXPECT_EQ(read_f32(particle + 0x44 + 8), -100.0f) << "velocity = unit direction x speed";
    EXPECT_EQ(made(fn::sound_play_3d).at(0).words({"id", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{807, 15, 25, 0, 1000, 2000}))
        << "heard from the shot's start";
    // Frame time is 4 and the flight takes 6. The first update covers 400 units, and the second
    // has only 2 left and covers 200. A full second step would end 200 units behind the surface.
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(z(), -400.0f);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(z(), -600.0f) << "the last frame takes the time left: exactly on the end point";
    ASSERT_EQ(made(fn::particle_ring_spawn).size(), 1u);
    EXPECT_EQ(made(fn::particle_ring_spawn)[0].address("position"), particle + 0x38);
    EXPECT_EQ(made(fn::light_flash_random_b).size(), 1u);
    EXPECT_EQ(made(fn::sound_update_pan).size(), 2u);
    for (const auto& pan : made(fn::sound_update_pan)) EXPECT_EQ(pan.words({"x", "y"}), (std::vector<uint32_t>{15, 25})) << "follows the shot";
    // 400 units are 5.71 steps of 70, and quads are laid while more than one step is left: five,
    // at 0 to 280. The 50 left over and the next 200 make 3.57 steps and three more quads, at 350
    // to 490.
    ASSERT_EQ(quads.size(), 8u) << "600 units: quads at 0, 70, ..., 490";
    for (const auto& q : neighbours.calls_to(fn::sprite_effect_create)) {
        EXPECT_EQ(q.words({"motion", "motion2", "end", "builder", "flip", "lights", "light_parameter", "group"}),
                  (std::vector<uint32_t>{36, 0, 0, 33, 0, 0, 0, 1}));
    }
    for (size_t k = 0; k < quads.size(); k++) EXPECT_FLOAT_EQ(quads[k][2], -70.0f * k) << k;
    // Each pulse's tail keeps the shot's side and up, the basis of its
    // direction in the order the basis routine gives them.
    const vaddr basis = 0x80770000;
    // The expected axes come from the same routine, run on the shot's direction. The six words are
    // compared bit for bit with the tail of the first quad, the side vector first and the up
    // vector after it.
    vec(basis, 0, 0, -1);
    ASSERT_EQ(call(game::vec3_perpendicular_basis, basis, basis + 12, basis + 24), 1u);
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(read_u32(pulses + 0x110 + 4 * k), read_u32(basis + 12 + 4 * k)) << "word " << k;
}

TEST_F(TracerShots, AMissFliesItsTimeWithoutTheRingAndACharacterEndsIt) {
    trace(-1.0f, 0.01f, 3.0f);
    write_f32(frame_time, 1.0f);
    // The ring is asked for, but the trace reports a miss and takes the bit away. Nothing was
    // struck at the end of the path, so there is no surface to put it on.
    fire(1);
    EXPECT_EQ(read_u8(particle + 0x170 + tss::flags) & 1, 0);
    int frames = 0;
    while (update() == 1 && frames < 10) frames++;
    // With 3 ticks of flight and a frame time of 1, two updates return 1 and the third returns 0.
    // The count stops at 10 in case the shot does not end.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(z(), -300.0f);
    EXPECT_TRUE(made(fn::particle_ring_spawn).empty()) << "a miss ends without the ring";

    trace(600.0f, 0.01f, 3.0f);
    fire(1);
    // The sphere around z = -60 spans -40 to -80, inside the first step of 100. The shot ends on
    // the character after one update, long before the wall at 600.
    const vaddr hit = target(2, -60.0f);
    EXPECT_EQ(update(), 0);
    ASSERT_EQ(made(fn::char_take_hit_effects).size(), 1u);
    EXPECT_EQ(made(fn::char_take_hit_effects)[0].address("character"), hit) << "the character the ray test found";
    EXPECT_EQ(made(fn::particle_ring_spawn).size(), 1u);
    EXPECT_EQ(z(), -100.0f) << "it still moves on the frame of the hit";
    EXPECT_EQ(neighbours.calls_to(game::fn::char_take_hit_effects)[0].words({"flags", "tag", "group"}), (std::vector<uint32_t>{26, 255, 1}));
    // The points are the hit record's own: its contact point and second point.
    const auto struck = neighbours.calls_to(game::fn::char_take_hit_effects)[0];
    // Both points are addresses inside the hit record and not copies, at +0x08 and +0x20, so the
    // record has to stay valid while the hit effects run.
    EXPECT_EQ(struck.address("point"), struck.address("hit") + 0x08);
    EXPECT_EQ(struck.address("second"), struck.address("hit") + 0x20);
}

// A shot along a slanted path: the projectile's angles are the path's pitch
// and yaw in that order, and each quad of its trail takes the shot's own
// look, its alpha and time left from the age the quads before it left, a
// step of 70 x the time factor apart, over two frames.
TEST_F(TracerShots, TheTrailQuadsTakeTheShotsLookAndAgeAlongASlantedPath) {
    const std::array<float, 3> unit{0.48f, 0.6f, -0.64f};
    trace(600.0f, 0.01f, 3.0f, unit);
    write_f32(frame_time, 4.0f);
    write_f32(tsd::shot_alpha_scale, 3.0f);
    write_f32(tsd::shot_phase, 11.0f);
    write_f32(tsd::shot_phase_speed, 13.0f);
    write_f32(tsd::shot_size, 17.0f);
    fire(0, 0, {15.0f, 25.0f, -5.0f});

    const vaddr angles = 0x80770100;
    vec(angles + 8, unit[0], unit[1], unit[2]);
    call(game::angles_from_vector, angles + 8, angles, angles + 4);
    EXPECT_NE(read_f32(angles), read_f32(angles + 4)) << "a yaw apart from the pitch";
    // The angle routine gives yaw first and pitch second, but the template holds pitch first. The
    // slanted direction makes the two differ, so leaving them in the routine's order would show.
    EXPECT_EQ(vec(particle + 0x10 + 0x10), (std::array<float, 3>{read_f32(angles + 4), read_f32(angles), 0.0f}))
        << "pitch, yaw, 0";
    EXPECT_EQ(vec(particle + 0x10 + 0x34), (std::array<float, 3>{unit[0] * 100.0f, unit[1] * 100.0f, unit[2] * 100.0f}))
        << "unit direction x speed";
    // One quad for 70 units at a time factor of 0.01 makes each quad 0.7 ticks younger than the
    // one before it.
    EXPECT_FLOAT_EQ(read_f32(particle + 0x170 + tss::age_step), 0.7f);

    EXPECT_EQ(update(), 1);
    EXPECT_EQ(update(), 0);
    // Frame 1 (dt 4, 400 units): quads at ages 4, 3.3, 2.6, 1.9, 1.2; frame 2
    // (dt 2, the time left; 250 units with the 50 carried): 2.5, 1.8, 1.1.
    const float ages[] = {4.0f, 3.3f, 2.6f, 1.9f, 1.2f, 2.5f, 1.8f, 1.1f};
    ASSERT_EQ(quads.size(), 8u);
    for (uint32_t k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        // A quad lives 27 ticks, of which its age is already used. The oldest has 23 left and an
        // alpha of 69, and the last has 25.9 left and 77.7, cut to 77.
        EXPECT_EQ(quad_alpha[k], static_cast<uint8_t>((27.0f - ages[k]) * 3.0f)) << "(27 - age) x the shot's alpha scale";
        const vaddr tail = pulses + 0x200 * k + 0x110;
        EXPECT_NEAR(read_f32(tail + 0x18), 27.0f - ages[k], 1e-4f) << "time left";
        EXPECT_EQ((std::vector<float>{read_f32(tail + 0x1C), read_f32(tail + 0x20), read_f32(tail + 0x24), read_f32(tail + 0x28)}),
                  (std::vector<float>{11.0f, 13.0f, 17.0f, 17.0f}))
            << "phase, phase speed, base and amplitude";
        for (uint32_t i = 0; i < 3; i++) {
            const float start[3] = {15.0f, 25.0f, -5.0f};
            EXPECT_NEAR(quads[k][i], start[i] + 70.0f * static_cast<float>(k) * unit[i], 1e-3f) << "along the path, axis " << i;
        }
    }
    // Frame 2 had 250 units to share out, and three quads took 210 of them. The 40 left over and
    // their 0.4 ticks are kept together, so that distance and age stay in step.
    EXPECT_NEAR(read_f32(particle + 0x170 + tss::distance), 40.0f, 1e-3f);
    EXPECT_NEAR(read_f32(particle + 0x170 + tss::age), 0.4f, 1e-4f);
}

// The character test reaches this frame's step and no further: a character
// 430 along is missed by a step of 400 and hit by the next.
TEST_F(TracerShots, TheCharacterTestReachesThisFramesStep) {
    trace(600.0f, 0.01f, 3.0f);
    write_f32(frame_time, 4.0f);
    fire(0);
    // The body's near side is at 450 - 20 = 430. The first update tests from 0 to 400 and misses
    // it, and the second starts at 400 and meets it after 30 more units.
    const vaddr hit = target(2, -450.0f);
    EXPECT_EQ(update(), 1);
    EXPECT_TRUE(made(fn::char_take_hit_effects).empty());
    EXPECT_EQ(update(), 0);
    ASSERT_EQ(made(fn::char_take_hit_effects).size(), 1u);
    EXPECT_EQ(made(fn::char_take_hit_effects)[0].address("character"), hit);
}

// Which direction the trace gets: an aim point with an aim direction takes
// the aim direction (normalised unless it is already a unit), otherwise the
// plain direction, normalised, with the aim direction only when it is a
// unit; a zero vector that needs normalising fires nothing. The caller's
// other words reach the trace and the tail in their own places.
TEST_F(TracerShots, TheAimDirectionWinsOverThePlainOneAndTheTraceGetsTheCallersWords) {
    constexpr vaddr start = points, direction = points + 12, aim_point = points + 24, aim_direction = points + 36;
    constexpr vaddr previous = 0x80761000;
    vec(start, 0, 0, 0);
    vec(aim_point, 5, 6, 7);
    const auto f = float_bits;
    const struct {
        const char* what;
        std::array<float, 3> direction, aim_vector;
        bool has_aim_point;
        uint32_t aim_unit;
        bool fires;
        bool plain;                // the trace gets a plain direction
        int handed;                // aim direction: 0 none, 1 the caller's vector, 2 a normalised copy
        std::array<float, 3> seen;  // what the trace's chosen vector holds
    } rows[] = {
        {"aim point and aim direction", {0, 0, -2}, {0, 0, -4}, true, 0, true, false, 2, {0, 0, -1}},
        {"aim point and a unit aim direction", {0, 0, -2}, {0, 0, -4}, true, 1, true, false, 1, {0, 0, -4}},
        {"no aim point, unit aim direction", {0, -3, 0}, {0, 0, -4}, false, 1, true, true, 1, {0, -1, 0}},
        {"no aim point, aim direction not a unit", {0, -3, 0}, {0, 0, -4}, false, 0, true, true, 0, {0, -1, 0}},
        {"a zero direction", {0, 0, 0}, {0, 0, -4}, false, 1, false, false, 0, {0, 0, 0}},
        {"a zero aim direction to normalise", {0, 0, -2}, {0, 0, 0}, true, 0, false, false, 0, {0, 0, 0}},
    };
    trace(600.0f, 0.01f, 3.0f);
    for (const auto& row : rows) {
        vec(direction, row.direction[0], row.direction[1], row.direction[2]);
        vec(aim_direction, row.aim_vector[0], row.aim_vector[1], row.aim_vector[2]);
        // The stored word is cleared before each row, since the particle sits at the same address
        // each time and would otherwise still hold the value of the row before.
        write_u32(particle + 0x170 + tss::stored, 0);
        neighbours.clear_calls();
        game::call(rdram, &ctx, game::tracer_shot_fire, start, direction, row.has_aim_point ? aim_point : 0u,
                   aim_direction, row.aim_unit, previous, f(100.0f), f(0.01f), f(3.0f), slot(1), 2u, 0u, 0u, 1u,
                   0x5EED0001u, 3u, 0u, 4u, 255u, 1u);
        const auto traces = made(fn::ray_trace_segment);
        // A direction of zero cannot be normalised, so the shot is given up before the trace and
        // before a particle is made. No half-built object is left behind.
        ASSERT_EQ(traces.size(), row.fires ? 1u : 0u) << row.what;
        EXPECT_EQ(made(fn::particle_spawn).size(), row.fires ? 1u : 0u) << row.what;
        if (!row.fires) continue;
        const auto& k = traces[0];
        EXPECT_EQ(k.address("aim_origin"), row.has_aim_point ? aim_point : 0u) << row.what;
        EXPECT_EQ(k.address("dir") != 0, row.plain) << row.what;
        const vaddr aim_seen = k.address("aim_dir");
        // The address tells the cases apart: 0 is no aim direction, the caller's own address is
        // the vector passed through, and anything else is a copy.
        EXPECT_EQ(aim_seen == 0 ? 0 : aim_seen == aim_direction ? 1 : 2, row.handed) << row.what;
        EXPECT_EQ(trace_saw, row.seen) << row.what;
        EXPECT_EQ((std::vector<uint32_t>{k.address("prev"), k.u32("trace"), k.u32("clear_bits"), k.address("shooter"),
                                         k.u32("filter"), k.u32("test_chars"), k.u32("part_test"), k.u32("skip_mask"),
                                         k.u32("recheck")}),
                  (std::vector<uint32_t>{previous, 2, 1, slot(1), 3, 0, 1, 0, 4}))
            << row.what;
        EXPECT_EQ(k.f32("scale"), 0.01f) << "the time factor";
        EXPECT_EQ(k.f32("miss_value"), 3.0f) << "the time without a hit";
        EXPECT_EQ(read_u32(particle + 0x170 + tss::stored), 0x5EED0001u) << row.what;
        EXPECT_EQ(read_u8(particle + 0x170 + tss::filter), 3u) << row.what;
        // The caller passed 0, 0 and 1 for the three bits, which is 4. The trace hits at 600,
        // further than 150, and that adds bit 0, giving 5.
        EXPECT_EQ(read_u8(particle + 0x170 + tss::flags), 0x05u) << "the far hit forces bit 0; bits 1 and 2 the caller's";
    }
}

// The trail particle from its creation to its first quad: the particle's
// template and tail, the quad's template, handlers and tail, each look value
// read from the trail's own game data (the tracer's planted apart); and the
// impact ring and flash.
TEST_F(TracerShots, TheTrailParticleAndItsQuadsTakeTheTrailsOwnLook) {
    constexpr vaddr sprite = 0x80790000;
    const float trail_look[] = {0.3f, 5.0f, 6.0f, 7.0f, 8.0f};  // scale, phase speed, base, amplitude, phase
    const vaddr trail_at[] = {tsd::trail_scale, tsd::trail_phase_speed, tsd::trail_base, tsd::trail_amplitude,
                              tsd::trail_phase};
    for (int k = 0; k < 5; k++) write_f32(trail_at[k], trail_look[k]);
    // The tracer shot's own values are set to -99, so a trail that read one of them by mistake
    // would carry a value that no check accepts.
    for (const vaddr a : {tsd::shot_scale, tsd::shot_phase_speed, tsd::shot_size, tsd::shot_phase}) write_f32(a, -99.0f);
    vec(tsd::pulse_angles, 0.5f, 0.25f, 0.125f);
    for (vaddr a = particle; a < particle + 0x200; a += 4) write_u32(a, 0);
    // The source is six floats, a position and then three angles. The particle keeps the address
    // of this block and reads the position again on each update, so the block has to outlive the
    // particle.
    write_f32(source, 1.0f), write_f32(source + 4, 2.0f), write_f32(source + 8, 3.0f);
    write_f32(source + 12, 4.0f), write_f32(source + 16, 5.0f), write_f32(source + 20, 6.0f);
    call(game::type_spawn_particle_a, source, 40u, 0x22u, 1u);
    ASSERT_EQ(made(fn::particle_spawn).size(), 1u);
    const auto spawn = made(fn::particle_spawn)[0];
    EXPECT_EQ((std::vector<uint32_t>{spawn.u32("light_sets"), spawn.u32("light_word"), spawn.address("contact"),
                                     spawn.u32("payload"), spawn.u32("tag"), spawn.u32("group")}),
              (std::vector<uint32_t>{3, 255, 0, 180, 0x22, 1}));
    const vaddr t = particle + 0x10;
    EXPECT_EQ(vec(t + 0x10), (std::array<float, 3>{4, 5, 6})) << "angles from the source's last three floats";
    EXPECT_EQ(vec(t + 0x28), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(vec(t + 0x40), (std::array<float, 3>{0.5f, 0.25f, 0.125f})) << "spin";
    EXPECT_EQ((std::vector<float>{read_f32(t), read_f32(t + 4), read_f32(t + 8), read_f32(t + 0x0C)}),
              (std::vector<float>{1.0f, 1.0f, 0.3f, 0.3f}));
    EXPECT_EQ((std::vector<uint32_t>{read_u32(t + 0x50), read_u16(t + 0x54), read_u16(t + 0x56), read_u8(t + 0x60),
                                     read_u8(t + 0x61), read_u16(t + 0x72), read_u16(t + 0x74)}),
              (std::vector<uint32_t>{0x980, 40, 47, 255, 20, 1, 255}));
    EXPECT_EQ(read_u32(particle + 0x170), source);
    EXPECT_EQ(vec(particle + 0x174), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(read_f32(particle + 0x180), 0.0f);

    // 40 units at one quad per 20: count 2.0 lays one, at the old position.
    neighbours.fake(fn::sprite_effect_create, game::reg_of(sprite));
    write_f32(source, 41.0f);
    // The source has moved from x = 1 to 41. 40 units are a count of exactly 2.0, and quads are
    // laid while the count is above 1, so one is laid and a full step is carried over.
    call(game::particle_trail_update, particle);
    ASSERT_EQ(made(fn::sprite_effect_create).size(), 1u);
    const auto quad = made(fn::sprite_effect_create)[0];
    EXPECT_EQ((std::vector<uint32_t>{quad.address("colours"), quad.u32("motion"), quad.u32("motion2"), quad.u32("end"),
                                     quad.u32("builder"), quad.u32("flip"), quad.u32("lights"),
                                     quad.u32("light_parameter"), quad.u32("tail"), quad.u32("tag"), quad.u32("group")}),
              (std::vector<uint32_t>{tsd::corner_colours, 36, 0, 0, 33, 0, 0, 0, 44, 0x22, 1}));
    const vaddr tail = sprite + 0x110;
    EXPECT_EQ((std::vector<float>{read_f32(tail + 0x18), read_f32(tail + 0x1C), read_f32(tail + 0x20),
                                  read_f32(tail + 0x24), read_f32(tail + 0x28)}),
              (std::vector<float>{26.0f, 8.0f, 5.0f, 6.0f, 7.0f}))
        << "time left 27 - 1, then phase, phase speed, base, amplitude";
    // The motion is along x, so both axes of the quad must have no x part: the quad stands across
    // the way the particle flew.
    const auto right = vec(tail), up = vec(tail + 0x0C);
    EXPECT_EQ(right[0], 0.0f) << "across the motion";
    EXPECT_EQ(up[0], 0.0f);

    // The impact ring and flash: the first draw sets the duration, the second the size.
    neighbours.clear_calls();
    vec(points, 7, 8, 9);
    draws->script_unit({0.25f, 0.5f});
    call(game::impact_ring_flash, points, 0x22u, 1u);
    ASSERT_EQ(made(fn::particle_ring_spawn).size(), 1u);
    const auto ring = made(fn::particle_ring_spawn)[0];
    EXPECT_EQ(ring.address("position"), points);
    EXPECT_EQ((std::vector<float>{ring.f32("lifetime"), ring.f32("growth"), ring.f32("alpha"), ring.f32("height")}),
              (std::vector<float>{9.75f, std::bit_cast<float>(0x3F030C35u), 105.0f, 0.0f}));
    EXPECT_EQ((std::vector<uint32_t>{ring.u32("tag"), ring.u32("group")}), (std::vector<uint32_t>{0x22, 1}));
    ASSERT_EQ(made(fn::light_flash_random_b).size(), 1u);
    EXPECT_EQ(made(fn::light_flash_random_b)[0].address("position"), points);

    // A refused trail particle gets no tail: nothing is written for it.
    neighbours.fake(fn::particle_spawn, 0);
    write_u32(particle + 0x170, 0x5A5A5A5Au);
    call(game::type_spawn_particle_a, source, 40u, 0x22u, 1u);
    EXPECT_EQ(read_u32(particle + 0x170), 0x5A5A5A5Au);
}

TEST_F(TracerShots, TrailParticlesLayAQuadPerTwentyUnitsAndPulsesExpireBelowZero) {
    for (vaddr a = particle; a < particle + 0x200; a += 4) write_u32(a, 0);
    vec(source, 0, 0, 0);
    write_u32(particle + 0x170, source);
    vec(particle + 0x174, 0, 0, 0);
    vec(source, 45, 0, 0);
    EXPECT_EQ(call(game::particle_trail_update, particle), 1);
    // 45 units make a count of 2.25. Quads are laid at 0 and 20, the stored place moves on to 40,
    // and the last 5 units wait for the next update.
    ASSERT_EQ(quads.size(), 2u) << "45 units at 1/20: count 2.25";
    EXPECT_EQ(quads[0][0], 0.0f);
    EXPECT_EQ(quads[1][0], 20.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x174), 40.0f);
    EXPECT_EQ(read_f32(particle + 0x38), 45.0f) << "the particle sits on its source";
    // From the stored place at 40 to 60 is 20 units, a count of exactly 1.0, which is not above 1.
    // Nothing is laid, but the time of the frame is still added.
    vec(source, 60, 0, 0);
    call(game::particle_trail_update, particle);
    EXPECT_EQ(quads.size(), 2u) << "20 units: count exactly 1.0 lays none";
    // The first frame used 2 / 2.25 of its tick and left 0.111. The second adds a whole tick,
    // giving 1.111, which the next quad will count as its age.
    EXPECT_FLOAT_EQ(read_f32(particle + 0x180), 2.0f - 2.0f / 2.25f) << "the time carries over";

    const vaddr pulse = 0x80770000;
    write_f32(pulse + 0x110 + 0x18, 1.0f);
    write_f32(frame_time, 1.0f);
    // The alpha is taken before the time steps: 1.0 x 10 = 10. The time left is then 0.0, and the
    // pulse ends only when it falls below 0, so it gets one more frame.
    EXPECT_EQ(call(game::sprite_pulse_update, pulse), 1) << "0.0 left survives a frame";
    EXPECT_EQ(read_u8(pulse + 0x5C), 10);
    EXPECT_EQ(call(game::sprite_pulse_update, pulse), 0);
    // With -0.5 left the product is -5, which is no alpha. It is turned into 255 instead of being
    // cut down to a byte.
    write_f32(pulse + 0x110 + 0x18, -0.5f);
    call(game::sprite_pulse_update, pulse);
    EXPECT_EQ(read_u8(pulse + 0x5C), 255) << "a negative product gives 255";
}

// A slanted step of 60 at one quad per 20 lays two quads: each quad's
// template from its table, its alpha the time left times the trail's own
// scale, its axes the basis of the unit direction.
TEST_F(TracerShots, TrailQuadsCarryTheirTemplateAndAlphaAcrossASlantedStep) {
    write_f32(tsd::trail_alpha_scale, 2.5f);
    write_f32(frame_time, 0.5f);
    vec(tsd::pulse_angles, 0.5f, 0.25f, 0.125f);
    std::vector<std::vector<uint8_t>> templates;
    neighbours.fake(fn::sprite_effect_create, [&](uint8_t* r, recomp_context* c) {
        std::vector<uint8_t> t(88);
        game::read_bytes(r, neighbours.last(fn::sprite_effect_create).address("source"), t.data(), t.size());
        templates.push_back(t);
        c->r2 = pulses + 0x200 * (templates.size() - 1);
    });
    for (vaddr a = particle; a < particle + 0x200; a += 4) write_u32(a, 0);
    write_u32(particle + 0x170, source);
    vec(particle + 0x174, 0, 0, 0);
    // The step (40, 40, 20) is 60 long, a count of 3.0, so two quads are laid and a third step is
    // carried over. The quads lie at 0 and at one third of the way.
    vec(source, 40, 40, 20);
    call(game::particle_trail_update, particle);
    ASSERT_EQ(templates.size(), 2u) << "count 3.0 lays two";
    const auto be32 = [](const std::vector<uint8_t>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    };
    const auto fl = [&](const std::vector<uint8_t>& t, uint32_t at) { return std::bit_cast<float>(be32(t, at)); };
    // The age starts at the frame time of 0.5, and each quad takes off a third of it. The quads
    // have 26.5 and 26.667 ticks left, and times 2.5 both alphas are cut to 66.
    const float first_left = 27.0f - 0.5f, second_left = 27.0f - (0.5f - 0.5f / 3.0f);
    const uint32_t alphas[2] = {U32(static_cast<int32_t>(first_left * 2.5f)),
                                U32(static_cast<int32_t>(second_left * 2.5f))};
    for (uint32_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const auto& t = templates[k];
        // The 16-bit fields at +2 and +4 are read as the high half of the 32-bit word that starts
        // there.
        EXPECT_EQ((std::vector<uint32_t>{t[0], t[1], be32(t, 0x02) >> 16, be32(t, 0x04) >> 16, be32(t, 0x10), be32(t, 0x14),
                                         be32(t, 0x18), be32(t, 0x40), t[0x44], t[0x45], t[0x46], t[0x47], be32(t, 0x48),
                                         t[0x4C], be32(t, 0x50)}),
                  (std::vector<uint32_t>{122, 0, 0x4404, 10, 0xFFFFFFFF, 0, 0, 0x00CC0008, alphas[k], 255, 0, 6, 0, 0xFF, 0}));
        EXPECT_EQ((std::vector<float>{fl(t, 0x28), fl(t, 0x2C), fl(t, 0x30), fl(t, 0x34), fl(t, 0x38), fl(t, 0x3C)}),
                  (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f, 1.0f, 1.0f}));
        const float along = 20.0f * k / 60.0f;
        EXPECT_NEAR(fl(t, 0x1C), 40.0f * along, 1e-4f);
        EXPECT_NEAR(fl(t, 0x20), 40.0f * along, 1e-4f);
        EXPECT_NEAR(fl(t, 0x24), 20.0f * along, 1e-4f);
    }
    EXPECT_NE(alphas[0], U32(static_cast<int32_t>(first_left))) << "the scale counts";
    // The axes: the basis of the unit direction (2, 2, 1) / 3.
    const vaddr basis = 0x80770000;
    vec(basis, 2.0f / 3, 2.0f / 3, 1.0f / 3);
    ASSERT_EQ(call(game::vec3_perpendicular_basis, basis, basis + 12, basis + 24), 1u);
    for (uint32_t k = 0; k < 6; k++)
        EXPECT_NEAR(read_f32(pulses + 0x110 + 4 * k), read_f32(basis + 12 + 4 * k), 1e-6f) << "word " << k;
    EXPECT_NE(read_f32(pulses + 0x110), 0.0f);
}

// A pulse's size is its base plus its amplitude times the sine of its phase
// (radians, before the step); the phase then steps by its speed times the
// frame time and wraps into [0, 360).
TEST_F(TracerShots, APulseSizesOnTheSineOfItsPhaseThenStepsAndWrapsIt) {
    const vaddr pulse = 0x80770000, tail = pulse + 0x110;
    write_f32(frame_time, 0.5f);
    write_f32(tail + 0x18, 5.0f);
    write_f32(tail + 0x1C, 350.5f);
    write_f32(tail + 0x20, 30.0f);
    write_f32(tail + 0x24, 6.0f);
    write_f32(tail + 0x28, 1.5f);
    // The phase goes into the sine as radians although it wraps at 360. The check below against
    // 5.5, the phase after the step, makes sure that the two sines differ, so the size must come
    // from the phase before the step.
    const float sine = game::fn::sinf(rdram, &ctx, 350.5f);
    EXPECT_EQ(call(game::sprite_pulse_update, pulse), 1);
    EXPECT_EQ(read_f32(pulse + 0x2C), 6.0f + 1.5f * sine);
    EXPECT_EQ(read_f32(pulse + 0x30), 6.0f + 1.5f * sine);
    EXPECT_NE(sine, game::fn::sinf(rdram, &ctx, 5.5f));
    EXPECT_FLOAT_EQ(read_f32(tail + 0x1C), 5.5f) << "350.5 + 30 x 0.5, wrapped";
    EXPECT_EQ(read_f32(tail + 0x18), 4.5f);
    EXPECT_EQ(read_u8(pulse + 0x5C), 50) << "5 x the pulse alpha scale 10";
}

// The quad spans the tail's right axis (+0) and its up axis (+0x0C).
TEST_F(TracerShots, TheAxisQuadHandsTheTailsTwoAxesInOrder) {
    const vaddr pulse = 0x80770000;
    neighbours.fake(fn::quad_from_axes, 0x80123400u);
    EXPECT_EQ(U32(call(game::sprite_axis_quad_vertices, pulse, 3u)), 0x80123400u);
    const auto made_quad = made(fn::quad_from_axes);
    ASSERT_EQ(made_quad.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{made_quad[0].address("sprite"), made_quad[0].address("axis_a"),
                                     made_quad[0].address("axis_b"), made_quad[0].u32("view")}),
              (std::vector<uint32_t>{pulse, pulse + 0x110, pulse + 0x11C, 3}));
}

namespace agd = game::attachment_gun_data;

// The guns here are attachments of a character. The attachment search knows set 130 alone, and the
// character under test stands at (100, 0, 200), where the fallback muzzles and positions are
// measured from.
class AttachmentGuns : public test::GunfireFixture {
protected:
    static constexpr vaddr gun = 0x80780000;
    void SetUp() override {
        GunfireFixture::SetUp();
        neighbours.fake_all(fn::char_shot_count_tick, fn::light_flash_random_b, fn::char_spray_effect,
                            fn::sprite_effect_create, fn::tracer_shot_fire);
        neighbours.fake(fn::char_find_attachment, [this](uint8_t*, recomp_context* c) {
            c->r2 = has_gun && neighbours.last(fn::char_find_attachment).u32("set") == 130 ? gun : 0;
        });
        neighbours.fake(fn::char_attachment_world_positions, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::char_attachment_world_positions);
            const vaddr locals = received.address("offsets"), outs = received.address("outputs");
            const uint32_t n = received.u32("count");
            locals_seen.clear();
            for (uint32_t k = 0; k < n; k++) locals_seen.push_back(game::read_u32(r, locals + 4 * k));
            const bool shooters_gun = received.address("character") == shooter && received.address("attachment") == gun;
            if (ready && shooters_gun) {
                for (uint32_t k = 0; k < n; k++) {
                    const vaddr o = game::read_u32(r, outs + 4 * k);
                    // Point k gets x = 10 k, so an x read anywhere later names the point it came
                    // from: 0 is the muzzle, 10 and 20 the spray, 30 the trace point and 40 to 90
                    // the six flash points.
                    game::write_f32(r, o, 10.0f * k);
                    game::write_f32(r, o + 4, 1.0f);
                    game::write_f32(r, o + 8, 0.0f);
                }
            }
            c->r2 = ready && shooters_gun ? 1 : 0;
        });
        neighbours.fake(fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::aim_offset_ahead);
            // 1000-unit vectors, as the aim gives them.
            game::write_vec3(r, received.address("out"), aim);
            if (received.address("up") != 0) game::write_vec3(r, received.address("up"), {0.0f, 1000.0f, 0.0f});
            if (received.address("tilted") != 0) game::write_vec3(r, received.address("tilted"), {0.0f, 800.0f, 600.0f});
        });
        neighbours.fake(fn::aim_line_plane_point, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::aim_line_plane_point);
            plane_axes = {game::read_vec3(r, received.address("v")), game::read_vec3(r, received.address("w"))};
            // By default both cells are 0, so there is no camera line and the shot takes the aim
            // vector. The plane's axes are kept so that a test can see which vectors were handed
            // over, and in which order.
            game::write_u32(r, received.address("point_address"), 0);
            game::write_u32(r, received.address("direction_address"), 0);
        });
        shooter = character(4, 100, 0, 200);
        write_u32(shooter + 0x1D4, joints);
        write_u8(gun + 2, 3);
        write_f32(agd::fallback_threshold, 0.001f);
    }
    std::array<float, 3> at(vaddr p) { return vec(p); }
    vaddr shooter = 0;
    game::Vec3 aim{600.0f, 0.0f, -800.0f};
    bool has_gun = true, ready = true;
    std::vector<uint32_t> locals_seen;
    std::vector<game::Vec3> plane_axes;  // the up and tilted vectors the aim line's plane was handed
};

TEST_F(AttachmentGuns, TenGunPointsAndTheTracedShotOfVariantG) {
    // The draw picks one of two sets of six flash points. A set is 6 x 12 = 72 bytes, so a 1
    // starts at flash_points + 72 and the last of its points is 60 bytes further.
    draws->script_u32({1});  // the second flash set
    call(game::char_gun_fire_g, shooter, 255u, 1u);
    ASSERT_EQ(locals_seen.size(), 10u);
    EXPECT_EQ((std::vector<uint32_t>(locals_seen.begin(), locals_seen.begin() + 5)),
              (std::vector<uint32_t>{agd::muzzle, agd::spray_start, agd::spray_end, agd::trace_start, agd::flash_points + 72}));
    EXPECT_EQ(locals_seen[9], agd::flash_points + 72 + 60);
    const auto shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(read_f32(shots[0].address("start")), 30.0f) << "g starts at the trace point K";
    EXPECT_EQ(word(shots[0], 20), 26u);
    EXPECT_EQ(word(shots[0], 23), 0xFFFFFFFFu);
    EXPECT_EQ(word(shots[0], 13), 99u);
    ASSERT_EQ(made(fn::char_spray_effect).size(), 1u);
    EXPECT_EQ(made(fn::char_spray_effect)[0].address("matrix"), joints + 64 * 3) << "the joint the gun names";
    EXPECT_EQ(at(made(fn::char_spray_effect)[0].address("start")), (std::array<float, 3>{10, 1, 0})) << "spray from S";
    EXPECT_EQ(at(made(fn::char_spray_effect)[0].address("direction")), (std::array<float, 3>{10, 0, 0}))
        << "spray direction E - S";
    EXPECT_EQ(made(fn::sprite_effect_create).size(), 6u);
    EXPECT_EQ(made(fn::light_flash_random_b).size(), 1u);
    EXPECT_EQ(made(fn::char_shot_count_tick).size(), 0u) << "no player state, no shot count";
    ASSERT_EQ(plane_axes.size(), 2u);
    EXPECT_EQ(made(fn::aim_line_plane_point).at(0).address("character"), shooter) << "the aim line is the shooter's";
    EXPECT_EQ(plane_axes[0].y, 1000.0f) << "the aim's up";
    EXPECT_EQ(plane_axes[1].z, 600.0f) << "then its tilted vector";

    // Type 152 together with the byte set here gives the trace a target filter of 1 and flags of
    // 53, where the first shot had no filter and 26. The filter itself is then called directly: it
    // refuses type 152 and lets 151 pass.
    write_u8(shooter + 0x04, 152);
    write_u8(0x800BE616, 1);
    neighbours.clear_calls();
    call(game::char_gun_fire_g, shooter, 255u, 1u);
    EXPECT_EQ(word(made(fn::ray_hit_trace).at(0), 23), 1u);
    EXPECT_EQ(word(made(fn::ray_hit_trace).at(0), 20), 53u);
    EXPECT_EQ(call(game::char_type_not_152, shooter, 0u, 0u), 0);
    write_u8(shooter + 0x04, 151);
    EXPECT_EQ(call(game::char_type_not_152, shooter, 0u, 0u), 1);
}

// The fallback muzzle turns with (F x, F z) over its length, or with (0, 1)
// while both lie within the threshold (0.001 here); one beyond it is enough.
TEST_F(AttachmentGuns, WithoutGunPointsTheShotLeavesBesideTheShooterWithNoFlash) {
    ready = false;
    const struct {
        const char* name;
        game::Vec3 aim;
        float dx, dz;
    } rows[] = {
        {"slanted, 1000 long", {600.0f, 0.0f, -800.0f}, 0.6f, -0.8f},
        {"z alone beyond the threshold", {0.0005f, 1000.0f, 0.002f}, 0.24253563f, 0.97014250f},
        {"both within the threshold", {0.0005f, 1000.0f, -0.0008f}, 0.0f, 1.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        aim = r.aim;
        neighbours.clear_calls();
        call(game::char_gun_fire_g, shooter, 255u, 1u);
        const auto shots = made(fn::ray_hit_trace);
        ASSERT_EQ(shots.size(), 1u);
        test::expect_vec_near(at(shots[0].address("start")), {100 - 34 * r.dx, 49, 200 + 34 * r.dz}, 1e-3f,
                              "fallback muzzle");
        EXPECT_TRUE(made(fn::light_flash_random_b).empty());
        EXPECT_TRUE(made(fn::char_spray_effect).empty());
        EXPECT_TRUE(made(fn::sprite_effect_create).empty());
    }
    aim = {600.0f, 0.0f, -800.0f};

    // Not drawn: g shows no flash, f still does; f fires a tracer shot from M.
    ready = true;
    // Bit 0 of this byte marks a character that is not drawn. The g routine leaves its flash out
    // for such a shooter, while f does not look at the bit.
    write_u8(shooter + 0x74, 0x0F);
    neighbours.clear_calls();
    call(game::char_gun_fire_g, shooter, 255u, 1u);
    EXPECT_TRUE(made(fn::light_flash_random_b).empty());
    draws->script_u32({0, 13});
    call(game::char_gun_fire_f, shooter, 255u, 1u);
    EXPECT_EQ(made(fn::light_flash_random_b).size(), 1u);
    const auto tracers = made(fn::tracer_shot_fire);
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_EQ(read_f32(tracers[0].address("start")), 0.0f) << "f starts at the muzzle M";
    EXPECT_EQ(word(tracers[0], 16), 810u);
    EXPECT_EQ(word(tracers[0], 15), 1u);

    has_gun = false;
    neighbours.clear_calls();
    call(game::char_gun_fire_f, shooter, 255u, 1u);
    call(game::char_gun_fire_g, shooter, 255u, 1u);
    EXPECT_TRUE(made(fn::tracer_shot_fire).empty());
    EXPECT_TRUE(made(fn::ray_hit_trace).empty());
    // The attachment is looked up first. Without it both routines return before they work out the
    // aim, so no draws are taken and no shot is made.
    EXPECT_TRUE(made(fn::aim_offset_ahead).empty()) << "no gun: nothing at all";
}

// A player aiming along a camera line: g's traced shot and f's tracer take
// the line's cells, and every other word the routine's table gives; the six
// flash sprites share one life and take their sizes, end point, alpha and
// flip each from its own draws.
TEST_F(AttachmentGuns, CameraLineShotsCarryEveryWordAndTheFlashSpritesTheirDraws) {
    const vaddr line_a = 0x80781000, line_b = 0x80781010;
    bool camera_line = true;
    neighbours.fake(fn::aim_line_plane_point, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(fn::aim_line_plane_point);
        game::write_u32(r, received.address("point_address"), camera_line ? line_a : 0);
        game::write_u32(r, received.address("direction_address"), camera_line ? line_b : 0);
    });
    struct Sprite {
        std::vector<uint32_t> head, words;
        float half_width, half_height, end_x;
    };
    std::vector<Sprite> sprites;
    neighbours.fake(fn::sprite_effect_create, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(fn::sprite_effect_create);
        const vaddr t = received.address("source");
        // The template is read while the call runs, since it lies in memory that the caller uses
        // again for the next of the six sprites.
        sprites.push_back({{read_u8(t), read_u8(t + 1), read_u8(t + 2), read_u8(t + 3), read_u16(t + 4), read_u32(t + 0x10),
                            game::float_bits(read_f32(t + 0x1C)), read_u32(t + 0x34), read_u32(t + 0x40), read_u8(t + 0x44),
                            read_u8(t + 0x45), read_u8(t + 0x46), read_u8(t + 0x47), read_u32(t + 0x48), read_u8(t + 0x4C)},
                           test::declared_words(received, 1, 12), read_f32(t + 0x14), read_f32(t + 0x18),
                           read_f32(t + 0x28)});
    });
    const float k[] = {0.5f, 7.0f, 0.75f, 0.0f, 0.001f, 3.0f, 4.0f, 2.0f};  // g time; f speed, time; angle, threshold; flash sizes
    // The eight floats stand one after another in the game's data: the time factor of g, the speed
    // and time factor of f, an angle, the threshold, and three sizes for the flash.
    for (uint32_t i = 0; i < 8; i++) write_f32(agd::g_time_factor + 4 * i, k[i]);

    draws->script_u32({0});              // flash set 0
    draws->script_unit({0.5f, 0.25f});   // half width, length
    draws->script_u32({60, 2});          // alpha; the sprites' one life
    // Each sprite takes two fractions and then two whole numbers, for its alpha and its flip. The
    // values grow with n, so a sprite that took the draws of another would show it.
    for (uint32_t n = 0; n < 6; n++) {
        draws->script_unit({0.1f * n, 0.2f * n});
        draws->script_u32({n, n});       // alpha 100 + n; odd n mirrors t too
    }
    call(game::char_gun_fire_g, shooter, 6u, 2u);
    EXPECT_EQ(draws->unused(), 0u);
    const auto g = made(fn::ray_hit_trace).at(0);
    EXPECT_EQ(read_f32(g.address("start")), 30.0f);
    const uint32_t f = float_bits(0.0f);
    EXPECT_EQ(test::declared_words(g, 2, 27),
              (std::vector<uint32_t>{line_a, line_b, 1, 0, float_bits(300.0f), float_bits(0.5f), float_bits(30.0f),
                                     float_bits(650.0f), float_bits(50.0f), 160, shooter, 99, 1, 1, 1, 0, 1, 0, 26, f,
                                     255, 0xFFFFFFFFu, 0, 6, 2}));
    ASSERT_EQ(sprites.size(), 6u);
    for (uint32_t n = 0; n < 6; n++) {
        SCOPED_TRACE(n);
        const Sprite& s = sprites[n];
        EXPECT_EQ(s.head, (std::vector<uint32_t>{95, 5, 0x22, 3, 5, 0xFFFFFFFFu, f, 0, 0x40CC0009u, 100 + n, 255, 0, 7,
                                                 0, 255}));
        // Sprite n draws 0.1 n for the half width and 0.2 n for the half height. For n = 5 this
        // gives 2 x 0.5 + 5 = 6 and 4 x 1 + 3 = 7.
        EXPECT_FLOAT_EQ(s.half_width, 2.0f * 0.1f * n + 5.0f);
        EXPECT_FLOAT_EQ(s.half_height, 4.0f * 0.2f * n + 3.0f);
        EXPECT_EQ(s.end_x, 10.0f * (4 + n)) << "flash point n, in world space";
        EXPECT_EQ(s.words, (std::vector<uint32_t>{0x800A4AA0u, 0, 0, 0, 27, n & 1 ? 3u : 1u, 0, 0, 0, 6, 2}));
    }

    // f: from the muzzle; the aim unit flag follows the direction cell.
    for (bool line : {true, false}) {
        SCOPED_TRACE(line);
        camera_line = line;
        neighbours.clear_calls();
        draws->script_u32({0, 13});
        call(game::char_gun_fire_f, shooter, 6u, 2u);
        const auto t = made(fn::tracer_shot_fire).at(0);
        EXPECT_EQ(read_f32(t.address("start")), 0.0f);
        // With a camera line the direction in its cell is already of length 1, and the flag says
        // so. Without the line both cells and the flag are 0, and the shot has to go by the rest
        // of its words.
        EXPECT_EQ(test::declared_words(t, 2, 20),
                  (std::vector<uint32_t>{line ? line_a : 0, line ? line_b : 0, line ? 1u : 0u, 0, float_bits(7.0f),
                                         float_bits(0.75f), float_bits(300.0f), shooter, 1, 1, 1, 0, 26, 1, 810, 0, 6,
                                         2}));
    }
}

// The muzzle query: the gun's muzzle through the named attachment, the
// position for kind -1 or a missing attachment.
TEST_F(AttachmentGuns, MuzzleQueryThroughTheNamedAttachment) {
    const vaddr out = 0x80782000;
    // 130 is the set that the search finds, 131 is one that it does not, and -1 asks for no
    // search. The last two fall back to the character's position, and the output is filled with -1
    // first to show that it was written.
    for (int kind : {130, -1, 131}) {
        SCOPED_TRACE(kind);
        neighbours.clear_calls();
        vec(out, -1, -1, -1);
        call(game::gun_attachment_muzzle_query, shooter, static_cast<uint32_t>(kind), out);
        if (kind == 130) {
            const auto w = made(fn::char_attachment_world_positions).at(0);
            EXPECT_EQ(w.address("attachment"), gun);
            EXPECT_EQ(w.u32("joint"), 0u);
            EXPECT_EQ(w.u32("count"), 1u);
            EXPECT_EQ(locals_seen, (std::vector<uint32_t>{agd::muzzle}));
            // The caller's own output address is handed on to the position routine, so the muzzle
            // is written there directly, without a copy in between.
            EXPECT_EQ(read_u32(w.address("outputs")), out);
            EXPECT_EQ(at(out), (std::array<float, 3>{0, 1, 0}));
        } else {
            EXPECT_TRUE(made(fn::char_attachment_world_positions).empty());
            EXPECT_EQ(at(out), (std::array<float, 3>{100, 0, 200}));
        }
    }
}

TEST_F(AttachmentGuns, MuzzleBurstWithoutAShotAndTheJointStreak) {
    call(game::type_spawn_muzzle_burst, shooter, 9u, 1u);
    // The gun's points: the muzzle M (0), the spray's S (10) and E (20), the
    // trace point K (30), then the six flash points from 40.
    EXPECT_EQ(made(fn::light_flash_random_b).size(), 1u);
    EXPECT_EQ(at(made(fn::light_flash_random_b)[0].address("position")), (std::array<float, 3>{0, 1, 0})) << "at M";
    EXPECT_EQ(made(fn::char_spray_effect).size(), 1u);
    EXPECT_EQ(at(made(fn::char_spray_effect)[0].address("start")), (std::array<float, 3>{10, 1, 0})) << "from S";
    EXPECT_EQ(at(made(fn::char_spray_effect)[0].address("direction")), (std::array<float, 3>{10, 0, 0})) << "along E - S";
    EXPECT_EQ(made(fn::char_spray_effect)[0].words({"matrix", "owner", "tag", "group"}),
              (std::vector<uint32_t>{joints + 64 * 3, shooter, 9, 1}))
        << "turned by the joint the attachment's byte +2 names";
    EXPECT_EQ(made(fn::char_spray_effect)[0].f32("scale"), 1.0f);
    EXPECT_EQ(made(fn::sprite_effect_create).size(), 6u);
    const vaddr last_flash = made(fn::sprite_effect_create).back().address("source");
    EXPECT_EQ(at(last_flash + 0x1C), (std::array<float, 3>{0, 1, 0})) << "each flash sprite from M";
    // The last sprite uses point 9, at x = 90, which is the sixth flash point. Start and end both
    // are world points by then.
    EXPECT_EQ(at(last_flash + 0x28), (std::array<float, 3>{90, 1, 0})) << "toward its flash point";
    EXPECT_TRUE(made(fn::ray_hit_trace).empty());
    ready = false;
    neighbours.clear_calls();
    call(game::type_spawn_muzzle_burst, shooter, 9u, 1u);
    EXPECT_TRUE(neighbours.calls_to(fn::light_flash_random_b).empty()) << "gun points not ready: not even the light";
    EXPECT_TRUE(made(fn::sprite_effect_create).empty());

    std::array<float, 2> sizes{};
    neighbours.fake(fn::sprite_follow_spawn, [&](uint8_t* r, recomp_context*) {
        const vaddr pair = neighbours.last(fn::sprite_follow_spawn).address("sizes");
        sizes = {game::read_f32(r, pair), game::read_f32(r, pair + 4)};
    });
    // The streak's joint number is read from game data, 2 here, and joint 2 moves points by -20 in
    // z. The point (1, 2, 3) therefore lands at z = -17.
    write_u8(0x80088B50, 2);
    vec(0x800A1C48, 1, 2, 3);
    // r1 (the length fraction), r2 (the half width), then two integer draws, then r3.
    draws->script_unit({0.25f, 0.75f, 0.5f});
    draws->script_u32({4, 60});
    // Clearing drops the record of the draws made so far but keeps the queued values, as the sizes
    // below show. The order read afterwards is that of the streak alone.
    draws->clear();
    call(game::type_spawn_joint_sprites_c, shooter, 9u, 1u);
    EXPECT_EQ(draws->order(), "RRUUR");
    const auto streaks = made(fn::sprite_follow_spawn);
    ASSERT_EQ(streaks.size(), 1u);
    EXPECT_EQ(streaks[0].u32("joint"), 2u);
    EXPECT_EQ(read_f32(word(streaks[0], 8) + 8), 3.0f - 20.0f) << "the point through joint 2";
    EXPECT_EQ(word(streaks[0], 5), 5u);
    EXPECT_EQ(word(streaks[0], 6), 160u);
    // The values are not used in the order they were drawn: the second fraction goes to the first
    // size, 28 + 14 x 0.75 = 38.5, and the first fraction to the second, 2 + 0.25.
    EXPECT_EQ(sizes, (std::array<float, 2>{28.0f + 14.0f * 0.75f, 2.0f + 0.25f})) << "half width from r2, length from r1";
    EXPECT_EQ(streaks[0].f32("companion_size"), 400.0f + 300.0f * 0.5f);
    EXPECT_EQ(streaks[0].words({"character", "offset_a", "offset_b", "view_mask", "extra", "tag", "group"}),
              (std::vector<uint32_t>{shooter, 0x800A1C48, 0x800A1C54, 255, 0, 9, 1}));
    EXPECT_EQ(static_cast<int16_t>(streaks[0].u32("kind")), -1) << "the character's own joint";
    write_u32(shooter + 0x1D4, 0);
    call(game::type_spawn_joint_sprites_c, shooter, 9u, 1u);
    EXPECT_EQ(made(fn::sprite_follow_spawn).size(), 1u) << "no model, no streak";
}

// The spark burst: a white flash and a burst of lit pieces 50 above the
// character, whatever its model, from its position alone.
TEST_F(AttachmentGuns, TheSparkBurstFlashesAndThrowsLitPiecesAboveTheCharacter) {
    std::vector<uint8_t> burst(116), light(8);
    neighbours.fake(fn::lit_piece_burst, [&](uint8_t* r, recomp_context*) {
        // Both templates are copied out during the calls, because they are built in the caller's
        // temporary memory and would be written over by the time the test looks at them.
        game::read_bytes(r, neighbours.last(fn::lit_piece_burst).address("burst"), burst.data(), burst.size());
    });
    neighbours.fake(fn::light_at_position, [&](uint8_t* r, recomp_context*) {
        game::read_bytes(r, neighbours.last(fn::light_at_position).address("templ"), light.data(), light.size());
    });
    for (uint32_t k = 0; k < 4; k++) write_f32(0x800A1C60 + 4 * k, 1.5f + k);
    // The joint pointer is cleared first. The burst is placed from the position alone, so a
    // character without a model still gets it.
    write_u32(shooter + 0x1D4, 0);
    vec(shooter + 0x14, 100.5f, -20.0f, 200.0f);
    draws->script_u32({4, 10});
    call(game::char_spark_burst, 0u, shooter, 0u);
    EXPECT_EQ(draws->order(), "UU");
    const auto lights = made(fn::light_at_position);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(light, (std::vector<uint8_t>{3, 0xFF, 0, 9, 0, 0, 0, 0})) << "timed, no handler, 5 + 4 ticks";
    EXPECT_EQ((std::vector<int32_t>{game::read_s32(rdram, lights[0].address("position")),
                                    game::read_s32(rdram, lights[0].address("position") + 4),
                                    game::read_s32(rdram, lights[0].address("position") + 8)}),
              (std::vector<int32_t>{100, 30, 200}));
    EXPECT_EQ((std::vector<uint32_t>{lights[0].u32("strength"), lights[0].u32("red"), lights[0].u32("green"),
                                     lights[0].u32("blue"), lights[0].u32("group_mask"), lights[0].u32("off"),
                                     lights[0].u32("size"), lights[0].u32("tag"), lights[0].u32("group")}),
              (std::vector<uint32_t>{100, 255, 255, 255, 255, 0, 0, 255, 1}));
    ASSERT_EQ(made(fn::lit_piece_burst).size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{made(fn::lit_piece_burst)[0].u32("tag"), made(fn::lit_piece_burst)[0].u32("group")}),
              (std::vector<uint32_t>{255, 1}));
    auto be32 = [&](uint32_t at) {
        return uint32_t{burst[at]} << 24 | uint32_t{burst[at + 1]} << 16 | uint32_t{burst[at + 2]} << 8 | burst[at + 3];
    };
    auto be16 = [&](uint32_t at) { return static_cast<uint32_t>(burst[at] << 8 | burst[at + 1]); };
    auto fl = [&](uint32_t at) { return std::bit_cast<float>(be32(at)); };
    EXPECT_EQ((std::vector<float>{fl(0x08), fl(0x0C), fl(0x10), fl(0x14), fl(0x18), fl(0x1C), fl(0x20), fl(0x24),
                                  fl(0x28), fl(0x6C)}),
              (std::vector<float>{100.5f, 30.0f, 200.0f, 1.5f, 2.5f, 3.5f, 4.5f, 15.0f, 30.0f, 1.0f}));
    EXPECT_EQ((std::vector<uint32_t>{be32(0x00), be32(0x04), be16(0x2C), be16(0x2E), be16(0x30), be16(0x32), be32(0x34),
                                     be32(0x38), be16(0x3C), be16(0x3E), be16(0x40), be32(0x5C), be32(0x60), be16(0x64),
                                     be16(0x66), be16(0x68)}),
              (std::vector<uint32_t>{8, 12, 0, 255, 0xFFC0, 80, 3, 1, 20, 15, 1, 0x00200005, 0x00060600, 8, 31, 1}));
    EXPECT_EQ(std::vector<uint8_t>(burst.begin() + 0x42, burst.begin() + 0x59),
              (std::vector<uint8_t>{4, 2, 3, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 3, 36}));
    EXPECT_EQ(std::vector<uint8_t>(burst.begin() + 0x6A, burst.begin() + 0x6B), std::vector<uint8_t>{0});
    EXPECT_EQ(std::vector<uint8_t>(burst.begin() + 0x70, burst.begin() + 0x74), (std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF}));
}

namespace tgd = game::twin_gun_data;
namespace af = game::autofire;

// A gun in slot 5 and its rider in slot 6 are tied by the rider's byte at +0x65, one more than the
// slot of the gun. The rider brings a player state and a camera, and with both set the shot
// follows the rider's aim line instead of the gun's own.
class TwinGuns : public test::GunfireFixture {
protected:
    static constexpr vaddr state = 0x80790000, camera = 0x80791000, block = 0x80792000;
    void SetUp() override {
        GunfireFixture::SetUp();
        gun = character(5, 0, 0, 0);
        write_u32(gun + 0x1D4, joints);
        write_u16(gun + 0x84, 0x21);
        rider = character(6, 0, 0, 0);
        write_u8(rider + 0x65, 6);  // owned by slot 5
        write_u32(rider + 0x31C, state);
        write_u32(rider + 0x318, camera);
        write_u8(camera + 0x23D, 2);
        // This byte says that the rider is aiming. The aim line starts at the point at +0x13C and
        // runs along the direction at +0x130.
        write_u8(state + 0x197, 1);
        vec(state + 0x13C, 5, 5, 100);
        vec(state + 0x130, 0, 0, -1);
        write_u8(tgd::joints, 1);
        // The three points of the gun span a plane through the muzzle. After joint 1 has moved
        // them they all have z = -10.
        vec(tgd::muzzle, 0, 0, 0);
        vec(tgd::second_aiming, 1, 0, 0);
        vec(tgd::third, 0, 1, 0);
        vec(tgd::flash, 0, 3, 4);
        // With bit 0 set the gun is not drawn, so the muzzle light and the flash sprite and the
        // draws for their chances are left out. Tests that want them write 0x0E.
        write_u8(gun + 0x74, 0x0F);  // not drawn: no light or streak
        neighbours.fake_all(fn::rumble_start, fn::object_destroy, fn::broadcast_event_table);
        neighbours.fake(fn::effect_template_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::effect_template_create);
            flash_x = game::read_f32(r, received.address("source"));
            flash_flags = game::read_u16(r, received.address("source") + 0x14);
            flash_view = game::read_u8(r, received.address("source") + 0x44);
            flash_geometry = {game::read_u32(r, received.address("source") + 0x28),
                              game::read_u32(r, received.address("source") + 0x2C)};
        });
        neighbours.fake(fn::view_shake_create, 0x80793000u);
        neighbours.fake(fn::spawn_simple_object, [](uint8_t* r, recomp_context* c) {
            for (vaddr a = block; a < block + 0x48; a += 4) game::write_u32(r, a, 0);
            game::write_u8(r, block + 0x0C, 255);
            game::write_u8(r, block + 0x01, 1);
            c->r2 = block;
        });
    }
    void shoot(uint32_t side = 0, uint32_t no_rider = 0, uint32_t tag = 255u) {
        neighbours.clear_calls();
        call(game::gun_fire_shot, gun, side, float_bits(1.5f), no_rider, tag, 1u);
    }
    vaddr gun = 0, rider = 0;
    float flash_x = 0.0f;
    uint16_t flash_flags = 0;
    std::array<uint32_t, 2> flash_geometry{};  // the template's words +0x28 and +0x2C
    uint8_t flash_view = 0;
};

TEST_F(TwinGuns, ARiderAimingShootsFromWhereItsLineCrossesTheMuzzlePlane) {
    shoot();
    auto shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(read_f32(shots[0].address("start") + 8), -10.0f) << "the muzzle through joint 1";
    EXPECT_EQ(shots[0].address("direction"), 0u);
    // From (5, 5, 100) along -z the line meets the plane z = -10 after 110 units, at (5, 5, -10).
    // Starting there, the shot skips whatever stands between the rider's eye and the gun.
    test::expect_vec_near(vec(shots[0].address("aim_origin")), {5, 5, -10}, 1e-4f, "H on the plane z = -10");
    EXPECT_EQ(shots[0].address("aim_dir"), state + 0x130);
    EXPECT_EQ(word(shots[0], 4), 1u);
    // The camera names view 2, and the mask leaves out that view's bit: 255 less 1 << 2 is 0xFB.
    EXPECT_EQ(word(shots[0], 22), 0xFBu) << "hidden in the rider's own view 2";
    EXPECT_EQ(word(shots[0], 19), 4u);
    EXPECT_EQ(real(shots[0], 21), 1.5f);
    EXPECT_EQ(word(shots[0], 12), rider);
    ASSERT_EQ(made(fn::effect_template_create).size(), 1u) << "the rider's first-person flash";
    EXPECT_EQ(flash_x, 59.0f);
    EXPECT_EQ(flash_flags, 0x39);
    EXPECT_EQ(flash_view, 2);
    EXPECT_EQ(flash_geometry, (std::array<uint32_t, 2>{0x00200004, 0x001F0601}))
        << "the geometry words in the template's order, as every other screen rectangle has them";
    ASSERT_EQ(made(fn::broadcast_event_table).size(), 1u);
    EXPECT_EQ(made(fn::broadcast_event_table)[0].u32("message"), 55u);

    // An aim line parallel to the plane: the gun's own line, no infinities.
    vec(state + 0x130, 1, 0, 0);
    write_u32(0x800BE9F0, 52);
    shoot();
    shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].address("aim_origin"), 0u);
    EXPECT_EQ(vec(shots[0].address("direction")), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(word(shots[0], 19), 5u) << "room 52";

    // No rider wanted: never aiming, mask 255, the gun is the owner.
    shoot(1, 1);
    shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(word(shots[0], 22), 255u);
    // When no rider is wanted the gun is named as the shooter, although the rider still is in its
    // slot and aiming.
    EXPECT_EQ(word(shots[0], 12), gun);
    EXPECT_EQ(shots[0].address("aim_origin"), 0u);
    EXPECT_TRUE(made(fn::effect_template_create).empty()) << "no rider, no screen flash";
    EXPECT_TRUE(made(fn::broadcast_event_table).empty());
    shoot(2);
    EXPECT_TRUE(made(fn::ray_hit_trace).empty()) << "side 2 fires nothing";
    EXPECT_EQ(call(game::shot_target_type_ok, gun, 0u, 0u), 1);
    write_u8(gun + 0x04, 115);
    EXPECT_EQ(call(game::shot_target_type_ok, gun, 0u, 0u), 0);
}

// The left gun's flash is mirrored; type 35 takes its own joint and points;
// other types not aiming shoot along a point drawn along the gun.
TEST_F(TwinGuns, SidesAndTypesTakeTheirOwnPoints) {
    shoot(1);
    EXPECT_EQ(flash_x, -59.0f);
    EXPECT_EQ(flash_flags, 0x3B) << "mirrored along s";

    vec(tgd::flash + 12, 0, 3.5f, 4.5f);
    draws->script_unit({0.5f});
    shoot(1, 1);
    auto shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    // The point along the gun is 1 + 0.5 x 6 = 4, taken from 13 and negated for side 1: -9. The y
    // and z come from the second flash row, 12 bytes after the first.
    EXPECT_EQ(vec(shots[0].address("direction")), (std::array<float, 3>{-9.0f, 3.5f, 4.5f}))
        << "-(13 - (1 + 0.5 x 6)), then the flash row's y and z";

    write_u8(gun + 0x04, 35);
    // Type 35 has tables of its own, indexed by the side: joint 2 for side 1, which puts the start
    // at z = -20. The direction is the second point less the muzzle, (3, 1, 0) - (0, 1, 0).
    write_u8(tgd::joints_35 + 1, 2);
    vec(tgd::muzzle_35 + 12, 0, 1, 0);
    vec(tgd::second_35 + 12, 3, 1, 0);
    draws->clear();
    shoot(1, 1);
    shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(vec(shots[0].address("start")), (std::array<float, 3>{0, 1, -20})) << "joint 2";
    EXPECT_EQ(vec(shots[0].address("direction")), (std::array<float, 3>{3, 0, 0}));
    // Two fractions and one whole number are drawn for the shot itself. Other types draw one
    // fraction more, for the point along the gun, as the last check of the next test shows.
    EXPECT_EQ(draws->order(), "RRU") << "no point drawn along a type-35 gun";
}

// A drawn gun adds, one time in eight, a short white muzzle light at the
// muzzle and, one time in two, a flash sprite fixed to the joint, each of
// their values drawn in order.
TEST_F(TwinGuns, ADrawnGunAddsItsMuzzleLightAndFlashSpriteByChance) {
    write_u8(gun + 0x74, 0x0E);
    const float sizes[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    for (uint32_t k = 0; k < 5; k++) write_f32(tgd::sprite_sizes + 4 * k, sizes[k]);
    std::array<uint32_t, 5> light{};
    neighbours.fake(fn::light_at_position, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(fn::light_at_position);
        light = {game::read_u32(r, got.address("templ")), game::read_u32(r, got.address("templ") + 4),
                 game::read_u32(r, got.address("position")), game::read_u32(r, got.address("position") + 4),
                 game::read_u32(r, got.address("position") + 8)};
    });
    std::array<float, 2> pair{};
    neighbours.fake(fn::sprite_follow_spawn, [&](uint8_t* r, recomp_context*) {
        const vaddr at = neighbours.last(fn::sprite_follow_spawn).address("sizes");
        pair = {game::read_f32(r, at), game::read_f32(r, at + 4)};
    });
    // The point along the gun and the shot's two draws, its alpha draw, then
    // the light's chance, life and radius, the sprite's chance, its size
    // pair, lifetime, alpha and companion size.
    draws->script_unit({0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0.5f});
    // In order these are the shot's alpha, the light's chance, life and radius, then the sprite's
    // chance, lifetime and alpha. An 8 passes a chance of one in eight, and an even 2 passes one
    // in two.
    draws->script_u32({0, 8, 6, 33, 2, 4, 102});
    shoot(0, 1, 0x2C);  // a tag apart from the light's full channels
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(made(fn::light_at_position).size(), 1u);
    // The first word packs kind 3, a byte of 0xFF and life 5. The position follows as whole
    // numbers, and 0xFFFFFFF6 is -10.
    EXPECT_EQ(light, (std::array<uint32_t, 5>{0x03FF0005u, 0, 0, 0, 0xFFFFFFF6u})) << "kind 3, life 5, at (0, 0, -10)";
    EXPECT_EQ(made(fn::light_at_position)[0].words({"strength", "red", "green", "blue", "group_mask", "off", "size", "tag", "group"}),
              (std::vector<uint32_t>{72, 255, 255, 255, 255, 0, 0, 0x2C, 1}));
    ASSERT_EQ(made(fn::sprite_follow_spawn).size(), 1u);
    const test::DeclaredCall sprite = made(fn::sprite_follow_spawn)[0];
    EXPECT_EQ(sprite.words({"character", "joint", "offset_a", "offset_b", "lifetime", "alpha", "companion_size", "view_mask",
                            "extra", "kind", "tag", "group"}),
              (std::vector<uint32_t>{gun, 1, tgd::muzzle, tgd::flash, 5, 156, game::float_bits(512.0f), 255, 0, 0xFFFFFFFFu, 0x2C, 1}));
    // The two sizes share five floats: 0.75 x 4 + 5 = 8 and 0.25 x 2 + 3 = 3.5. The second draw
    // makes the first size, so writing them in the order of the draws would swap them.
    EXPECT_EQ(pair, (std::array<float, 2>{8.0f, 3.5f})) << "half width 0.75 x 4 + 5, then the fraction 0.25 x 2 + 3";
    EXPECT_EQ(vec(sprite.address("position")), (std::array<float, 3>{0, 0, -10}));

    // 9 is not a multiple of 8 and 3 is odd, so both chances fail. The sprite's chance is drawn
    // even though the light's has failed: they do not depend on each other.
    draws->script_u32({0, 9, 3});
    shoot(0, 1);
    EXPECT_TRUE(made(fn::light_at_position).empty());
    EXPECT_TRUE(made(fn::sprite_follow_spawn).empty());
    write_u8(gun + 0x74, 0x0F);
    draws->clear();
    shoot(0, 1);
    EXPECT_EQ(draws->order(), "RRRU") << "an undrawn gun draws no chances";
}

// The hit effects are hidden in the view of a shooter who is still that
// player, its state under pad control and its camera known; else in none.
TEST_F(TwinGuns, TheHitEffectsHideInTheShootersOwnViewOnly) {
    neighbours.fake(fn::surface_hit_effects);
    const vaddr tracer = 0x80795000;
    // The tracer keeps the shooter's address and id. The id 46 is 40 plus slot 6, and it must
    // still match the character in that slot, or a new character there would have the effects
    // hidden in its view.
    write_u32(tracer + 0x1A0, rider);
    write_u8(tracer + 0x1A4, 46);
    write_u8(rider + 0x127, 1);
    const struct {
        const char* what;
        vaddr at;
        uint32_t value;
        bool byte;
    } spoilers[] = {
        {"none", 0, 0, false},
        {"no shooter", tracer + 0x1A0, 0, false},
        {"slot empty", rider, 0, false},
        {"type 255", rider + 0x04, 255, true},
        {"another id", tracer + 0x1A4, 47, true},
        {"no state", rider + 0x31C, 0, false},
        {"not by pad", state + 0x84, 1, true},
        {"no player", rider + 0x127, 255, true},
        {"no camera", rider + 0x318, 0, false},
    };
    for (const auto& k : spoilers) {
        uint32_t kept = 0;
        if (k.at != 0) {
            kept = k.byte ? read_u8(k.at) : read_u32(k.at);
            k.byte ? write_u8(k.at, static_cast<uint8_t>(k.value)) : write_u32(k.at, k.value);
        }
        neighbours.clear_calls();
        call(game::shot_hit_effects, tracer);
        ASSERT_EQ(made(fn::surface_hit_effects).size(), 1u);
        // The mask is 0xFB, view 2 left out, although the player byte says 1. The view's number
        // comes from the camera.
        EXPECT_EQ(made(fn::surface_hit_effects)[0].words({"object", "mark_chance", "sprite_chance", "ring_chance",
                                                          "light_chance", "mark_byte", "ring_mask", "sprite_byte"}),
                  (std::vector<uint32_t>{tracer, float_bits(1.0f), float_bits(1.0f), float_bits(0.6f), float_bits(0.0f), 255,
                                         255, k.at == 0 ? 0xFBu : 255u}))
            << k.what;
        // The old value is put back after each row. If it were not, the later rows would pass
        // because of an earlier fault and say nothing about their own.
        if (k.at != 0) k.byte ? write_u8(k.at, static_cast<uint8_t>(kept)) : write_u32(k.at, kept);
    }
}

TEST_F(TwinGuns, AutoFireAlternatesShotsWithRumbleAndFollowsItsRecords) {
    std::vector<std::pair<uint32_t, float>> fired;
    // The shot itself is replaced, so this test sees only when shots are fired, from which side,
    // and how late in the frame each one was due.
    neighbours.fake(fn::gun_fire_shot, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::gun_fire_shot);
        fired.push_back({received.u32("side"), received.f32("lateness")});
    });
    call(game::shake_object_spawn, gun, rider, 0u, 0x21u);
    ASSERT_EQ(made(fn::view_shake_create).size(), 1u);
    const vaddr shake_block = made(fn::view_shake_create)[0].address("params");
    EXPECT_EQ(read_u8(shake_block), 4);
    EXPECT_EQ(read_u16(shake_block + 4), 300);
    EXPECT_EQ(read_u8(shake_block + 6), 2);
    const vaddr p = block + af::payload;
    EXPECT_EQ(read_u32(p + af::shake), 0x80793000u);
    EXPECT_EQ(read_u8(p + af::camera), 2);
    write_f32(frame_time, 9.0f);
    // Each draw of 0.5 makes an interval of 6 ticks. In a frame of 9 the first shot is due at once
    // and is 9 ticks late at the end, the second is 3 ticks late, and the third falls into a later
    // frame.
    draws->script_unit({0.5f, 0.5f});
    randoms.clear();
    call(game::autofire_update, block);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], (std::pair<uint32_t, float>{0, 9.0f}));
    EXPECT_EQ(fired[1], (std::pair<uint32_t, float>{1, 3.0f}));
    EXPECT_EQ(read_u16(state + 0x1AA), 2) << "the rider's shots counted";
    const auto rumbles = made(fn::rumble_start);
    ASSERT_EQ(rumbles.size(), 1u) << "the first update rumbles";
    EXPECT_EQ(read_u16(p + af::rumble), 250);

    // Message 45 naming the rider moves only the rider.
    const vaddr other = character(7, 0, 0, 0), data = 0x80794000;
    // The exchange message again: two characters, then their ids. The same four words serve for
    // the rider and for the gun, and the object looks for its own character among them.
    const auto swap = [&](vaddr a, vaddr b, uint8_t id_a, uint8_t id_b) {
        write_u32(data, a);
        write_u32(data + 4, b);
        write_u8(data + 8, id_a);
        write_u8(data + 9, id_b);
        call(game::autofire_message, block, data, 45u);
    };
    swap(rider, other, 46, 47);
    EXPECT_EQ(read_u32(p + af::rider), other);
    EXPECT_EQ(read_u8(p + af::rider_id), 47);
    EXPECT_EQ(read_u32(p + af::gun), gun);
    write_u32(data, 0x80000000);
    write_u8(data + 4, 45);  // the gun's id
    // The code is 0 this time, and the data carries 45, the id of the gun in slot 5. The object is
    // destroyed, which takes its shake along.
    call(game::autofire_message, block, data, 0u);
    EXPECT_EQ(made(fn::object_destroy).size(), 1u);

    // The gun stops (its +0x84 changes): the object ends itself.
    write_u16(gun + 0x84, 0x22);
    call(game::autofire_update, block);
    EXPECT_EQ(static_cast<int16_t>(read_u16(block + 0x0E)), -1);

    neighbours.fake_all(fn::simple_object_destroy_free, fn::simple_object_destroy_retire);
    const struct {
        recomp_func_t* handler;
        vaddr generic;
    } handlers[] = {{game::autofire_destroy_free, fn::simple_object_destroy_free.address},
                    {game::autofire_destroy_retire, fn::simple_object_destroy_retire.address}};
    for (const auto& [handler, generic] : handlers) {
        neighbours.clear_calls();
        call(handler, block);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        // The shake is an object of its own, and its address is kept only in this block. It has to
        // be destroyed before the generic routine gives the block back, or nothing could reach it
        // any more.
        EXPECT_EQ(made(fn::object_destroy).at(0).address("object"), 0x80793000u) << "the kept shake goes first";
        EXPECT_EQ(neighbours.calls()[1].vram, generic);
        EXPECT_EQ(neighbours.calls()[1].args[0], block);
    }

    // Message 45 naming the gun as its second character moves the gun to the first.
    swap(other, gun, 47, 45);
    EXPECT_EQ(read_u32(p + af::gun), other);
    EXPECT_EQ(read_u8(p + af::gun_id), 47);
    EXPECT_EQ(read_u32(p + af::rider), other) << "the rider stays as it was";
}

TEST_F(TwinGuns, AutoFireShakeAndRumbleCarryTheirValuesAndNeedARiderWithACamera) {
    std::vector<uint32_t> no_rider_words;
    neighbours.fake(fn::gun_fire_shot, [&](uint8_t*, recomp_context*) {
        no_rider_words.push_back(neighbours.last(fn::gun_fire_shot).u32("no_rider"));
    });
    // Nine values from 30 to 38 are planted. They must appear in order after the three fixed
    // amplitudes 12, 20 and 19, which fills the twelve floats from +8.
    for (uint32_t k = 0; k < 9; k++) write_f32(tgd::shake_values + 4 * k, 30.0f + k);
    call(game::shake_object_spawn, gun, rider, 0u, 0x21u);
    ASSERT_EQ(made(fn::view_shake_create).size(), 1u);
    EXPECT_EQ(made(fn::view_shake_create)[0].words({"extra", "tag", "group"}), (std::vector<uint32_t>{0, 255, 1}));
    const vaddr shake_block = made(fn::view_shake_create)[0].address("params");
    EXPECT_EQ(read_u8(shake_block + 1), 0xFF);
    EXPECT_EQ(read_u8(shake_block + 2), 0xFF);
    std::vector<float> amplitudes_and_speeds;
    for (uint32_t k = 0; k < 12; k++) amplitudes_and_speeds.push_back(read_f32(shake_block + 8 + 4 * k));
    EXPECT_EQ(amplitudes_and_speeds, (std::vector<float>{12, 20, 19, 30, 31, 32, 33, 34, 35, 36, 37, 38}));

    draws->clear();
    draws->script_unit({0.5f});
    // Three whole numbers are drawn for one rumble, and the strength comes from the middle one: 3
    // + 5 % 6 = 8. The other two are drawn and dropped, but they have to be taken, or all the
    // draws after them would shift.
    draws->script_u32({7, 5, 9});  // discarded, strength 3 + 5 % 6, discarded
    call(game::autofire_update, block);
    ASSERT_EQ(made(fn::rumble_start).size(), 1u);
    const auto rumble = made(fn::rumble_start)[0];
    const vaddr d = rumble.address("descriptor");
    EXPECT_EQ(read_u8(d), 1) << "timed";
    EXPECT_EQ(read_u16(d + 2), 30);
    EXPECT_EQ(read_u8(d + 4), 8) << "strength from the second draw";
    // The camera's number becomes a bit, 1 << 2 = 4, so that one rumble could name several
    // controllers.
    EXPECT_EQ(read_u8(d + 5), 1u << 2) << "the rider's camera 2 as a controller mask";
    EXPECT_EQ(read_u8(d + 6), 0xFF);
    EXPECT_EQ(rumble.u32("block_size"), 0u);
    EXPECT_EQ(draws->order(), "RUUU") << "one shot's interval, then three draws for one rumble";

    // No rider: no shake, no rumble, no count, the no-rider flag handed on.
    no_rider_words.clear();
    neighbours.clear_calls();
    call(game::shake_object_spawn, gun, 0u, 1u, 0x21u);
    const vaddr p = block + af::payload;
    EXPECT_TRUE(made(fn::view_shake_create).empty());
    // Without a rider the object stores 0xFF for the camera, 255 for the id and 0 for the shake.
    // The update tests these before it counts a shot or starts a rumble.
    EXPECT_EQ(read_u8(p + af::camera), 0xFF);
    EXPECT_EQ(read_u8(p + af::rider_id), 255);
    EXPECT_EQ(read_u32(p + af::shake), 0u);
    call(game::autofire_update, block);
    EXPECT_EQ(no_rider_words, std::vector<uint32_t>{1u});
    EXPECT_TRUE(made(fn::rumble_start).empty());

    // A rider without a camera: its shots are counted, still no shake or rumble.
    write_u32(rider + 0x318, 0);
    write_u16(state + 0x1AA, 0);
    neighbours.clear_calls();
    call(game::shake_object_spawn, gun, rider, 0u, 0x21u);
    EXPECT_TRUE(made(fn::view_shake_create).empty());
    call(game::autofire_update, block);
    EXPECT_EQ(read_u16(state + 0x1AA), 1);
    EXPECT_TRUE(made(fn::rumble_start).empty());
}

// A slanted muzzle plane and aim line: the shot's origin lies on both.
TEST_F(TwinGuns, TheAimedShotStartsOnTheSlantedMuzzlePlaneAndTheAimLine) {
    // None of the three points or the two aim vectors lies along an axis. The line crosses the
    // plane after about 109 times its direction, near (37.7, -14.8, 1.9).
    const std::array<double, 3> local[3] = {{0.5, -0.25, 1.0}, {3.0, 1.0, 2.0}, {-1.0, 4.0, 1.0}};  // S0, S1, S2
    const vaddr rows[3] = {tgd::muzzle, tgd::second_aiming, tgd::third};
    for (uint32_t k = 0; k < 3; k++) vec(rows[k], float(local[k][0]), float(local[k][1]), float(local[k][2]));
    const std::array<double, 3> q{5.0, 7.0, 100.0}, r{0.3, -0.2, -0.9};
    vec(state + 0x13C, float(q[0]), float(q[1]), float(q[2]));
    vec(state + 0x130, float(r[0]), float(r[1]), float(r[2]));
    shoot();
    const auto shots = made(fn::ray_hit_trace);
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_NE(shots[0].address("aim_origin"), 0u);
    const auto h = vec(shots[0].address("aim_origin"));
    // Joint 1 is a plain move by (0, 0, -10): the world points are the local ones moved.
    std::array<double, 3> w[3];
    for (uint32_t k = 0; k < 3; k++) w[k] = {local[k][0], local[k][1], local[k][2] - 10.0};
    const auto sub = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const std::array<double, 3> hd{h[0], h[1], h[2]};
    const auto normal = cross(sub(w[1], w[0]), sub(w[2], w[0]));
    const auto off_plane = sub(hd, w[0]);
    // A point is on the plane when its way from the first point has no part along the normal. The
    // normal is not of length 1, so the product is larger than the true distance, and the limit is
    // wider to suit.
    EXPECT_NEAR(normal[0] * off_plane[0] + normal[1] * off_plane[1] + normal[2] * off_plane[2], 0.0, 1e-2) << "on the muzzle plane";
    // On the line the way from its start is parallel to its direction, so the cross product is
    // zero in all three parts. This also holds for a point behind the start.
    const auto off_line = cross(sub(hd, q), r);
    for (double c : off_line) EXPECT_NEAR(c, 0.0, 1e-3) << "on the aim line";
    EXPECT_EQ(shots[0].address("aim_dir"), state + 0x130);
}

// The nine rows cover the code from the shot to the room's camera preset
// that follows, each with its code's size.
TEST(TwinGunTable, TheRowsCoverTheCodeUpToTheNextRoutine) {
    uint32_t at = fn::gun_fire_shot.address;
    for (const game::GameFunction& f : game::twin_gun_functions) {
        // Each row must begin where the one before it ended. A wrong size or a row out of order
        // breaks the chain at the next row, and the last end must be the address of the routine
        // that follows.
        EXPECT_EQ(f.vram, at) << f.name;
        EXPECT_NE(f.rom_size, 0u) << f.name;
        at = f.vram + f.rom_size;
    }
    EXPECT_EQ(at, fn::room_camera_distance_set.address);
}

} // namespace gunfire_test
