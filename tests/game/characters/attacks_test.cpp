/*
 * Runs the combat routines (reach test, reaction rules, damage step, shots, target search, object
 * hits) against a simulated memory image and checks what they leave there. Each test writes attack
 * entries and character records, replaces neighbouring routines with fakes, calls one routine and
 * then inspects its result, the changed fields and the recorded calls. The fixtures build on one
 * another: the base one prepares a sphere attack, and the derived ones add rule lists, damage
 * tables, ray records or search candidates. Memory and recorded calls carry over between the rows
 * of a test, so a row must rewrite whatever it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/audio/character_sounds.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_sounds.h"
#include "game/debris_effects/world_impact.h"
#include "game/effects/break_apart.h"
#include "game/modes/object_messages.h"
#include "game/player/context_actions.h"
#include "motion_fixture.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace ad = game::attack_data;
namespace ae = game::attack_entry;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace rh = game::ray_hit;

constexpr float pi = std::numbers::pi_v<float>;

// Base fixture with one usable attack and a fake for the step that follows the reach test. The
// fake is registered under game::fn, the name the routines use to call each other, so a derived
// fixture can still run the real game::char_apply_attack by calling it directly.
class Attacks : public test::MotionFixture {
protected:
    // Attack 2 of the default table: a sphere of radius 20 at 40 ahead.
    static constexpr uint32_t attack = 2;
    // Entries are numbered from 0 and lie ae::size bytes apart. A character's attack_no holds this
    // number plus 1, so entry 2 belongs to a character whose attack_no is 3.
    vaddr entry(uint32_t number, vaddr table = ad::default_attacks) { return table + ae::size * number; }

    // The base set-up has to come first, because the entry is written into the memory it prepares.
    // At scale 1 a distance step counts 4 units and a radius step 4, so 10 puts the point 40 ahead
    // and 5 gives radius 20.
    void SetUp() override {
        MotionFixture::SetUp();
        const vaddr e = entry(attack);
        game::store(rdram, e, ae::kind, 4);
        game::store(rdram, e, ae::reach_dist, 10);
        game::store(rdram, e, ae::reach_radius, 5);
        // The routine reads its degree-to-radian factor from memory. Left unwritten, every angle
        // in the reach test would be multiplied by whatever stands there.
        write_f32(ad::reach_radians_per_degree, pi / 180);
        // The reach hands every target over as a hit.
        neighbours.fake(game::fn::char_apply_attack, [](uint8_t* rdram, recomp_context* ctx) {
            // Argument 4 is the target's slot plus 1 and argument 5 the mask gathered so far. Slot
            // 5 arrives as 6 and adds 1 << 5, while the bits of earlier hits stay in the result.
            ctx->r2 = game::arg_word(rdram, ctx, 5) | (1u << ((game::arg_word(rdram, ctx, 4) & 0xFF) - 1));
        });
    }
    // An attacker in the middle of attack 2. The number is stored plus 1 because 0 stands for no
    // attack, and the timer is 254 because the reach leaves that value alone, so a test may call
    // the reach repeatedly without the attack running out.
    vaddr attacker(uint32_t slot = 1, Vec3 at = {0, 0, 0}) {
        const vaddr a = character(slot, 10, at);
        game::store(rdram, a, cr::attack_no, attack + 1);
        game::store(rdram, a, cr::attack_timer, 254.0f);
        return a;
    }
    // The default place is the exact centre of the default sphere, so this target is hit unless a
    // rule spares it. The height must not be 0, as a target without a vertical radius is skipped.
    vaddr victim(uint32_t slot, Vec3 at = {40, 0, 0}) {
        const vaddr t = character(slot, 10, at);
        game::store(rdram, t, cr::bounds_b_radius, 10);
        game::store(rdram, t, cr::bounds_b_height, 10);
        return t;
    }
    // The second argument names the slot the reach must pass over, normally the attacker's own. It
    // has to match the slot given to attacker() whenever that is not 1.
    uint32_t reach(vaddr a, uint32_t slot = 1) { return call(game::char_attack_reach, a, slot); }
};

// The attack table of a type is found through its animation table: the word 12 bytes before that
// table's start points to it. A missing link anywhere on that path leads to the default table.
TEST_F(Attacks, EachCharacterUsesItsTypesAttackTableOrTheDefaults) {
    // Both animation tables start at an address ending in 0x10, which leaves room for the words in
    // front: the one for type 20 lands at data_area + 0x60004.
    const vaddr anims = data_area + 0x60010, own = data_area + 0x61000, empty_anims = data_area + 0x62010;
    write_u32(game::character_data::char_anim_tables + 4 * 20, anims);
    write_u32(anims - 12, own);
    write_u32(game::character_data::char_anim_tables + 4 * 21, empty_anims);
    // Type 21 has animations but a zero table word, while type 22 has no animation table at all.
    // The second case must be caught before 12 is subtracted from a null address.
    write_u32(empty_anims - 12, 0);
    write_u32(game::character_data::char_anim_tables + 4 * 22, 0);
    struct Row {
        const char* what;
        uint32_t slot;
        uint8_t type;
        vaddr table;
    };
    // The last row gives the scratch record in slot 25 the type that owns a table. Getting the
    // defaults there shows that the slot is checked ahead of the type.
    const Row rows[] = {
        {"a type with its own table", 4, 20, own},
        {"a type whose table word is 0", 4, 21, ad::default_attacks},
        {"a type without animations", 4, 22, ad::default_attacks},
        {"no type", 4, 255, ad::default_attacks},
        {"the scratch attacker", 25, 20, ad::default_attacks},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The routine is handed nothing but the record's address, so the scratch attacker has to
        // be recognised by that address.
        const vaddr c = game::character_of_slot(r.slot);
        game::store(rdram, c, cr::type, r.type);
        EXPECT_EQ(game::fn::char_attack_table(rdram, &ctx, game::ptr(c)), r.table);
    }
}

// Flag 0x100 limits an attack to slots 0 to 2. The loop tests both sides of that limit: slot 2
// gives the mask 4, and slot 3, standing in the same place, gives 0.
TEST_F(Attacks, AnAttackerFlaggedForThePlayersReachesOnlyTheFirstThreeSlots) {
    for (const uint32_t slot : {2u, 3u}) {
        SCOPED_TRACE(slot);
        const vaddr a = attacker(6);
        game::store(rdram, a, cr::flags, 0x100u);
        victim(slot);
        EXPECT_EQ(reach(a, 6), slot == 2 ? 1u << 2 : 0u);
        // Takes the victim away before the next round. Left in slot 2 it would be hit again and
        // set bit 2, where the round for slot 3 expects an empty mask.
        write_u32(game::character_of_slot(slot), 0);
    }
}

// A reach call takes 1 off the timer before it looks for targets. From 0.5 the timer falls to
// -0.5, so the attack ends without hitting, while 10 becomes 9 and still hits.
TEST_F(Attacks, TheAttackTimeRunsOutBelowZeroButNeverFrom254) {
    struct Row {
        float time, time_after;
        uint8_t attack_after;
        uint32_t mask;
    };
    // The values 254 and 300 both come back unchanged, so the exemption is not for 254 alone. The
    // attack number ends at 0 in all four rows, in the first because time ran out and in the
    // others because the hit ended the attack.
    for (const Row& r : {Row{0.5f, -0.5f, 0, 0}, Row{254.0f, 254.0f, 0, 1u << 5}, Row{300.0f, 300.0f, 0, 1u << 5},
                         Row{10.0f, 9.0f, 0, 1u << 5}}) {
        neighbours.clear_calls();
        const vaddr a = attacker();
        victim(5);
        game::store(rdram, a, cr::attack_timer, r.time);
        EXPECT_EQ(reach(a), r.mask) << r.time;
        EXPECT_EQ(game::load(rdram, a, cr::attack_timer), r.time_after);
        EXPECT_EQ(game::load(rdram, a, cr::attack_no), r.attack_after) << "a hit ends an attack without flag 0x800";
        // An attack that has run out must not get as far as the apply step, even with a target
        // standing in the sphere.
        EXPECT_EQ(calls(game::fn::char_apply_attack), r.mask != 0 ? 1u : 0u);
    }
}

// Each refused row differs from the plain target in one respect, so a failure points at the rule
// that broke. The last row repeats the owner case with the flag that lifts the ban.
TEST_F(Attacks, TheReachSkipsWhomItMustNotHit) {
    struct Row {
        const char* what;
        uint8_t cooldown, life, height;
        bool owner;
        uint16_t flags;
        bool hit;
    };
    const Row rows[] = {
        {"a plain target", 0, 6, 10, false, 0, true},
        {"cooling down", 3, 6, 10, false, 0, false},
        {"dead", 0, 0, 10, false, 0, false},
        {"no vertical radius", 0, 6, 0, false, 0, false},
        {"the owner", 0, 6, 10, true, 0, false},
        {"the owner, allowed", 0, 6, 10, true, ae::hits_owner, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker();
        const vaddr t = victim(5);
        game::store(rdram, t, cr::hit_immunity, r.cooldown);
        game::store(rdram, t, cr::life, r.life);
        game::store(rdram, t, cr::bounds_b_height, r.height);
        // The attacker's target field holds its owner's slot plus 1, so 6 makes the victim in slot
        // 5 the owner.
        if (r.owner) game::store(rdram, a, cr::target, 6);
        // Written in every row because the entry outlives the row, and a hits_owner flag left over
        // would change the meaning of an owner case.
        game::store(rdram, entry(attack), ae::flags, r.flags);
        EXPECT_EQ(reach(a) != 0, r.hit);
    }
    // The slot passed in is never hit.
    const vaddr a = attacker();
    // Slot 5 stands where the plain target was hit. Naming it as the slot to pass over is what
    // spares it, although the attacker itself sits in slot 1.
    victim(5);
    EXPECT_EQ(reach(a, 5), 0u);
}

// The offset fields shift the body away from the record's position before the distance is
// measured. The turning is faked, so the rows choose the turned offset themselves and check that
// it is added to x and z.
TEST_F(Attacks, ATargetsBodyOffsetTurnsWithItsFacingBeforeTheReachTest) {
    struct Row {
        const char* what;
        int16_t along, across;
        float ox, oz;
        Vec3 at;
        bool hit;
    };
    // The reach is a sphere 40 ahead of the attacker; the body stands 100 off.
    const Row rows[] = {
        {"no offset: out of reach", 0, 0, 0, 0, {140, 0, 0}, false},
        {"brought back across", 3, 4, -100, 0, {140, 0, 0}, true},
        {"brought back along", 3, 4, 0, -100, {40, 0, 100}, true},
        {"moved away", 3, 4, 100, 0, {140, 0, 0}, false},
    };
    // Worked through: 140 - 100 = 40 on x, or 100 - 100 = 0 on z, puts the body at the sphere's
    // centre, while 140 + 100 = 240 takes it further off. The unshifted 140 is a miss as well.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // The turned offset comes back in two ways: the x part as the float result and the z part
        // through the pointer named second. The fake has to serve both, or the target would be
        // moved by a stale value.
        neighbours.fake(game::fn::offset_rotate_deg, [this, &r](uint8_t* rdram, recomp_context* ctx) {
            game::write_f32(rdram, neighbours.last(game::fn::offset_rotate_deg).address("second"), r.oz);
            ctx->f0.fl = r.ox;
        });
        const vaddr a = attacker();
        const vaddr t = victim(5, r.at);
        game::store(rdram, t, cr::facing, 33.0f);
        game::store(rdram, t, cr::hit_offset[0], r.along);
        game::store(rdram, t, cr::hit_offset[1], r.across);
        EXPECT_EQ(reach(a) != 0, r.hit);
        const auto turns = calls_to(game::fn::offset_rotate_deg);
        // The condition covers both comparisons, so one turn is expected when either offset is set
        // and none when both are 0.
        ASSERT_EQ(turns.size(), r.along != 0 || r.across != 0 ? 1u : 0u);
        if (!turns.empty()) {
            // The offsets 3 and 4 differ so that a swapped argument order shows up. The angle is
            // the target's own facing of 33 degrees, not the attacker's.
            EXPECT_EQ((std::vector<float>{turns[0].f32("degrees"), turns[0].f32("a"), turns[0].f32("b"), turns[0].f32("scale")}),
                      (std::vector<float>{33, 4, 3, 1})) << "across, then along, unscaled";
        }
    }
}

// With needs_sight set, a target inside the sphere is still tested for a wall between eye and aim
// point. A wall blocks when it is nearer than the target, so the distance returned matters as well
// as the hit result.
TEST_F(Attacks, ASightAttackNeedsAClearLineFromTheEyeToTheAimPoint) {
    game::store(rdram, entry(attack), ae::flags, ae::needs_sight);
    float blocked_at = 0.0f;
    bool world_hit = false;
    // The distance is written even when no wall is reported. In the rows without a wall it is 0,
    // so a routine that compared distances without looking at the result would wrongly block the
    // line.
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* rdram, recomp_context* ctx) {
        game::write_f32(rdram, neighbours.last(game::fn::col_segment_test).address("out_distance"), blocked_at);
        ctx->r2 = world_hit ? 1 : 0;
    });
    // The attacker's size: height 16, radius 90, so the eye is 8 up.
    int16_t height = 16;
    neighbours.fake(game::fn::func_1507C3E0, [&](uint8_t* rdram, recomp_context*) {
        const test::DeclaredCall size = neighbours.last(game::fn::func_1507C3E0);
        // The size routine's outputs are optional: a caller that wants one of them may pass a null
        // address for the other, so each is checked before writing.
        if (const vaddr h = size.address("height")) game::write_u16(rdram, h, static_cast<uint16_t>(height));
        if (const vaddr r = size.address("radius")) game::write_u16(rdram, r, 90);
    });
    // Stands for an eye point of the character's own. Its z of 3 differs from the attacker's
    // position, so the start of the segment shows which of the two was used.
    const vaddr eye = data_area + 0x70800;
    game::write_vec3(rdram, eye, {0, 10, 3});
    struct Row {
        const char* what;
        bool world_hit;
        float distance;
        uint8_t link;
        bool eye_point, player;
        bool hit, tested;
        std::vector<float> start, direction;  // of the segment test: the eye, and the line to the aim point as it is
    };
    // Eye (0, 8, 0) to the aim point (40, 20, 0): 41.8 apart.
    const Row rows[] = {
        {"nothing in the way", false, 0.0f, 0, false, false, true, true, {0, 8, 0}, {40, 12, 0}},
        {"a wall nearer than the target", true, 30.0f, 0, false, false, false, true, {0, 8, 0}, {40, 12, 0}},
        {"a wall beyond the target", true, 50.0f, 0, false, false, true, true, {0, 8, 0}, {40, 12, 0}},
        {"the linked target needs no line", true, 30.0f, 6, false, false, true, false, {}, {}},
        {"from the attacker's eye point", false, 0.0f, 0, true, false, true, true, {0, 10, 3}, {40, 10, -3}},
        {"to a player's aim height", false, 0.0f, 0, false, true, true, true, {0, 8, 0}, {40, 22, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        world_hit = r.world_hit;
        blocked_at = r.distance;
        const vaddr a = attacker();
        // A link byte of 6 names slot 5, the victim. The linked target is hit although a wall
        // stands at 30, and the segment test is not even called.
        game::store(rdram, a, cr::link_back, r.link);
        // A null effect_list makes the eye fall back to half the attacker's height above its
        // position, here 16 / 2 = 8.
        game::store(rdram, a, cr::effect_list, r.eye_point ? eye : 0u);
        const vaddr t = victim(5);
        // For a player the aim point comes from the player state instead. The stored 60 is halved,
        // so the line ends at y 30 and rises 22 from the eye at 8.
        if (r.player) {
            const vaddr state = data_area + 0x70900;
            game::store(rdram, t, cr::class_word, 1u);
            game::store(rdram, t, cr::player_state, state);
            game::store(rdram, state, ps::aim_height, int16_t{60});
        }
        EXPECT_EQ(reach(a) != 0, r.hit);
        const auto tests = calls_to(game::fn::col_segment_test);
        ASSERT_EQ(tests.size(), r.tested ? 1u : 0u);
        if (r.tested) {
            EXPECT_EQ((std::vector{tests[0].f32("x"), tests[0].f32("y"), tests[0].f32("z")}), r.start);
            EXPECT_EQ((std::vector{tests[0].f32("dx"), tests[0].f32("dy"), tests[0].f32("dz")}), r.direction);
        }
    }
    // The size routine's height is a signed halfword: a negative one puts the
    // eye below the attacker's feet, not 32 000 above them.
    height = -16;
    world_hit = false;
    neighbours.clear_calls();
    const vaddr a = attacker();
    victim(5);
    EXPECT_NE(reach(a), 0u);
    const auto tests = calls_to(game::fn::col_segment_test);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ((std::vector{tests[0].f32("x"), tests[0].f32("y"), tests[0].f32("z")}), (std::vector<float>{0, -8, 0}));
    // Half of -16 puts the eye at -8, and the aim point at 20 is then 28 above it. Read as
    // unsigned, the same halfword would be 65520 and the eye would stand at 32760.
    EXPECT_EQ((std::vector{tests[0].f32("dx"), tests[0].f32("dy"), tests[0].f32("dz")}), (std::vector<float>{40, 28, 0}));
}

// The sight line's length is the vector routine's: a mod of it moves where a
// wall starts to block.
TEST_F(Attacks, ASightLineIsAsLongAsTheVectorRoutineMeasuresIt) {
    game::store(rdram, entry(attack), ae::flags, ae::needs_sight);
    // Reports a wall at 30 in every round, so the measured length of the line is what decides
    // between a hit and a miss.
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* rdram, recomp_context* ctx) {
        game::write_f32(rdram, neighbours.last(game::fn::col_segment_test).address("out_distance"), 30.0f);
        ctx->r2 = 1;
    });
    neighbours.fake(game::fn::func_1507C3E0, [&](uint8_t* rdram, recomp_context*) {
        if (const vaddr h = neighbours.last(game::fn::func_1507C3E0).address("height")) game::write_u16(rdram, h, 16);
    });
    // The real line from (0, 8, 0) to (40, 20, 0) is about 41.8 long, and a wall at 30 would block
    // it in both rounds. A hit at 25 can therefore come only from the faked length being used.
    for (const float length : {25.0f, 35.0f}) {
        SCOPED_TRACE(length);
        neighbours.clear_calls();
        std::vector<std::vector<float>> lines;
        // Keeps the vector it is handed as well as replacing the result, so the test can check
        // both what was measured and what the answer did. The fake is set anew in each round to
        // take that round's length.
        neighbours.fake(game::fn::vec3_length, [&, length](uint8_t* rdram, recomp_context* ctx) {
            const game::Vec3 v = game::read_vec3(rdram, neighbours.last(game::fn::vec3_length).address("v"));
            lines.push_back({v.x, v.y, v.z});
            ctx->f0.fl = length;
        });
        const vaddr a = attacker();
        victim(5);
        EXPECT_EQ(reach(a) != 0, length < 30.0f) << "a wall 30 away blocks a line longer than that";
        EXPECT_EQ(lines, (std::vector<std::vector<float>>{{40, 12, 0}})) << "eye to aim point";
    }
}

// A hit clears the move timer and the attack number, and one entry flag protects each of them. The
// move list is a separate matter: it switches when the last recorded target is a player and the
// attacker has a key to switch to.
TEST_F(Attacks, AfterAHitTheAttackEndsUnlessItStaysAndAPlayerHitSwitchesTheMoveList) {
    struct Row {
        const char* what;
        uint16_t flags;
        bool last_hit_a_player;
        uint8_t key;
        bool timer_kept, attack_kept, switched;
    };
    // Keeping the timer does not keep the attack, nor the other way round, as rows two and three
    // show. The last row has a player as last target but key 0, so the default key stays 4 and the
    // script stays in place.
    const Row rows[] = {
        {"a plain hit", 0, false, 9, false, false, false},
        {"the move timer survives", ae::keeps_move_timer, false, 9, true, false, false},
        {"the attack stays", ae::stays_active, false, 9, false, true, false},
        {"a player hit last switches the move list", 0, true, 9, false, false, true},
        {"without a list to switch to", 0, true, 0, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker();
        victim(5);
        // The last hit recorded: slot 3, a player's character out of reach.
        character(3, 10, {500, 0, 0}, r.last_hit_a_player ? 1 : 2);
        // The recorded target is its slot with the top bit set. The faked apply step does not
        // update this field, so the player rule looks at slot 3 although the victim in slot 5 was
        // the one hit.
        game::store(rdram, a, cr::last_target, 128 + 3);
        game::store(rdram, a, cr::hit_player_key, r.key);
        game::store(rdram, a, cr::default_key, 4);
        game::store(rdram, a, cr::move_script, 0x80700000u);
        game::store(rdram, a, cr::move_timer, 77);
        game::store(rdram, entry(attack), ae::flags, r.flags);
        EXPECT_EQ(reach(a), 1u << 5);
        EXPECT_EQ(game::load(rdram, a, cr::move_timer), r.timer_kept ? 77 : 0);
        EXPECT_EQ(game::load(rdram, a, cr::attack_no), r.attack_kept ? attack + 1 : 0);
        EXPECT_EQ(game::load(rdram, a, cr::default_key), r.switched ? 9 : 4);
        EXPECT_EQ(game::load(rdram, a, cr::move_script), r.switched ? 0u : 0x80700000u);
    }
    // Nothing hit: the attack and its timers stay as they were.
    game::store(rdram, game::character_of_slot(5), cr::class_word, 0u);
    const vaddr a = attacker();
    game::store(rdram, a, cr::move_timer, 77);
    game::store(rdram, entry(attack), ae::flags, 0);
    // With an empty mask the code that follows a hit must not run, or an attack would stop on the
    // first call that finds no target.
    EXPECT_EQ(reach(a), 0u);
    EXPECT_EQ(game::load(rdram, a, cr::move_timer), 77);
    EXPECT_EQ(game::load(rdram, a, cr::attack_no), attack + 1);
}

// A box attack reads the entry's fields differently: the direction byte becomes half the length
// and the distance half the width, at 5 units a step. The point it reports is the attacker's own
// position instead of one ahead of it.
TEST_F(Attacks, ABoxAttackHitsAroundTheAttackerAndKeepsItsPoint) {
    const vaddr e = entry(attack);
    game::store(rdram, e, ae::flags, ae::box);
    game::store(rdram, e, ae::reach_dir, 10);   // half length 50
    game::store(rdram, e, ae::reach_dist, 4);   // half width 20
    game::store(rdram, e, ae::reach_radius, 0);
    struct Row {
        Vec3 at;
        bool hit;
    };
    // The victim's radius of 10 widens the box to 60 by 30 either way. So 45 and 25 are inside, 65
    // and 35 outside, and at facing 90 the long side runs along x.
    for (const Row& r : {Row{{7 + 45, 0, 9}, true}, Row{{7 + 65, 0, 9}, false}, Row{{7, 0, 9 + 25}, true}, Row{{7, 0, 9 + 35}, false}}) {
        const vaddr a = attacker(1, {7, 0, 9});
        game::store(rdram, a, cr::facing, 90.0f);
        victim(5, r.at);
        // Fills the point with values no row expects, so a position left by the row before cannot
        // pass as a fresh one.
        game::write_vec3(rdram, ad::attack_hit_point, {-1, -1, -1});
        EXPECT_EQ(reach(a) != 0, r.hit) << r.at.x << " " << r.at.z;
        if (r.hit) {
            const test::DeclaredCall hit = neighbours.last(game::fn::char_apply_attack);
            EXPECT_EQ(hit.address("attacker"), a);
            EXPECT_EQ(hit.address("target"), game::character_of_slot(5));
            const Vec3 p = game::read_vec3(rdram, ad::attack_hit_point);
            EXPECT_EQ(p.x, 7.0f);
            EXPECT_EQ(p.z, 9.0f);
        }
    }
    // The calls are not cleared between the rows, so this covers both hits. The mask handed over
    // is 0 each time because no other target was hit before in the same reach.
    for (const test::DeclaredCall& hit : neighbours.calls_to(game::fn::char_apply_attack)) {
        EXPECT_EQ(hit.words({"number", "slot_plus_1", "mask", "damage_mask"}), (std::vector<uint32_t>{2, 6, 0, 15})) << "attack 2 from slot 5, every part harmed";
    }
}

// A sphere attack's point lies at the attack's direction byte off the
// facing, its distance and radius at the horizontal scale and its height at
// the vertical one; the target is an ellipsoid of radius 12 and half height
// 30 whose centre stands 6 up, squeezed into a sphere by (12 + r) / (30 + r).
// Each row sits where a swapped radius, a missing squeeze, centre or height,
// or the other scale lands on the other side of the edge.
TEST_F(Attacks, ASphereAttackPlacesItsPointByDirectionHeightAndBothScales) {
    // The values here and the two scales below make the radius 30 and place the point at (0, 20,
    // -60).
    const vaddr e = entry(attack);
    game::store(rdram, e, ae::reach_dir, 0x40);     // a quarter turn: the point lies along -z
    game::store(rdram, e, ae::reach_dist, 10);      // 10 x 8 x 1.5, halved by the direction routine: 60
    game::store(rdram, e, ae::reach_height, int16_t{10});  // 10 x 4 x 0.5: 20 up
    game::store(rdram, e, ae::reach_radius, 5);     // 5 x 4 x 1.5: radius 30
    struct Row {
        const char* what;
        Vec3 at;
        bool hit;
    };
    // The point is (0, 20, -60); a target straight above or below it is hit
    // while its centre lies less than 60 away vertically.
    const Row rows[] = {
        {"its centre 50 above the point", {0, 64, -60}, true},  // the unsqueezed sphere (42) or swapped radii miss
        {"its centre 58 below", {0, -44, -60}, true},           // without the centre 64 below, a miss
        {"its centre 62 below", {0, -48, -60}, false},
        {"where the point would be without the direction", {60, 20, 0}, false},
        {"a plain hit at the point", {0, 14, -60}, true},
    };
    // Radius and half height grow by 30 to 42 and 60, so heights are multiplied by 0.7. A centre
    // 50 off becomes 35 and one 58 off becomes 40.6, both inside 42, while 62 becomes 43.4 and
    // misses.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker();
        // The two scales differ so that a mix-up shows: the horizontal one applies to distance and
        // radius, the vertical one to the height of the point.
        game::store(rdram, a, cr::scale_x, 1.5f);
        game::store(rdram, a, cr::scale_y, 0.5f);
        const vaddr t = victim(5, r.at);
        game::store(rdram, t, cr::bounds_b_radius, int16_t{12});
        game::store(rdram, t, cr::bounds_b_height, int16_t{30});
        game::store(rdram, t, cr::bounds_b_centre, int16_t{6});
        EXPECT_EQ(reach(a) != 0, r.hit);
        if (r.hit) {
            const Vec3 p = game::read_vec3(rdram, ad::attack_hit_point);
            // The x and z values pass through sine and cosine and may be off by a rounding error,
            // so they get a tolerance. The height is a plain product and must match exactly.
            EXPECT_NEAR(p.x, 0.0f, 1e-3f);
            EXPECT_EQ(p.y, 20.0f);
            EXPECT_NEAR(p.z, -60.0f, 1e-3f);
        }
    }
}

// A box attack of an attacker facing 120 degrees at scale 1.5: half length
// 10 x 5 x 1.5 + 12 = 87, half width 4 x 5 x 1.5 + 12 = 42, shifted by the
// signed byte -2 x 5 x 1.5 = -15 along the facing. Targets are placed by
// their distances along and across the box's axes (cos and sin of -30).
TEST_F(Attacks, ABoxAttackTurnsWithTheFacingAndShiftsBySignedScaledSteps) {
    const vaddr e = entry(attack);
    game::store(rdram, e, ae::flags, ae::box);
    game::store(rdram, e, ae::reach_dir, 10);
    game::store(rdram, e, ae::reach_dist, 4);
    // The byte 0xFE is read as -2, a shift backwards. Taken as unsigned 254 it would move the box
    // far ahead of the attacker.
    game::store(rdram, e, ae::reach_radius, 0xFE);
    const float theta = -30.0f * pi / 180.0f, c = std::cos(theta), s = std::sin(theta);
    struct Row {
        const char* what;
        float along, across;
        bool hit;
    };
    // The first two rows lie just inside the limits of 87 and 42: -99 + 15 is -84, and 40 is less
    // than 42. The last two lie just outside, with 44 across and 75 + 15 = 90 along.
    const Row rows[] = {
        {"99 behind: 84 after the shift", -99, 0, true},   // unscaled (89), unsigned or no shift: a miss
        {"70 behind and 40 across", -70, 40, true},        // the wrong turn or swapped sine and cosine: a miss
        {"70 behind and 44 across", -70, 44, false},
        {"75 ahead: 90 after the shift", 75, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker(1, {7, 0, 9});
        game::store(rdram, a, cr::facing, 120.0f);
        game::store(rdram, a, cr::scale_x, 1.5f);
        // Turns box coordinates into world ones: along runs in the direction (c, s) and across in
        // (-s, c). For the first row, -99 along gives a dx of about -85.7 and a dz of 49.5.
        const float dx = r.along * c - r.across * s, dz = r.along * s + r.across * c;
        const vaddr t = victim(5, {7 + dx, 0, 9 + dz});
        game::store(rdram, t, cr::bounds_b_radius, int16_t{12});
        game::store(rdram, t, cr::bounds_b_height, int16_t{30});
        EXPECT_EQ(reach(a) != 0, r.hit);
    }
}

// Runs the real apply step on a target with a list of reaction rules, while the damage step is
// faked and just records what it gets. A rule has four bytes: condition, attack kind, code and
// parameter. The attack under test is of kind 4, and the walk takes the rules in order until one
// ends it.
class ReactionRules : public Attacks {
protected:
    static constexpr vaddr rules = data_area + 0x70000;
    // Puts the rule area behind set number 1, the set target() selects. The base set-up must run
    // first, as it writes the attack entry whose kind the rules match.
    void SetUp() override {
        Attacks::SetUp();
        neighbours.fake(game::fn::char_take_damage);
        write_u32(ad::reaction_rule_sets + 4 * 1, rules);
    }
    // Writes the list from the start of the area and then its length. Rules of a longer list used
    // before stay in memory beyond the end, so the count byte is what keeps the walk from reaching
    // them.
    void rule_list(std::initializer_list<std::array<uint8_t, 4>> list) {
        uint32_t i = 0;
        for (const auto& r : list) {
            for (uint32_t k = 0; k < 4; k++) write_u8(rules + 4 * i + k, r[k]);
            i++;
        }
        // The counts are single bytes, one per set, unlike the set pointers, which take a word
        // each.
        write_u8(ad::reaction_rule_counts + 1, static_cast<uint8_t>(list.size()));
    }
    // The target at the origin facing `yaw`, the attacker straight along +x.
    vaddr target(uint16_t yaw) {
        // The target sits at the origin and the attacker along +x, so the attacker's bearing is 0.
        // Its angle off the target's front is then 0 minus the yaw given here.
        const vaddr t = victim(5, {0, 0, 0});
        game::store(rdram, t, cr::yaw, yaw);
        game::store(rdram, t, cr::reaction_set, 1);
        return t;
    }
    // Clears the recorded calls first, so that damaged_number() reads the call of this round. The
    // fixed 6 is slot 5 plus 1, which holds as long as the targets stay in slot 5.
    uint32_t apply(vaddr a, vaddr t, uint32_t mask = 0) {
        neighbours.clear_calls();
        return call(game::char_apply_attack, a, t, ad::default_attacks, attack, 6u, mask, 15u);
    }
    // The attack number and replacement table the damage step received.
    uint32_t damaged_number() { return calls_to(game::fn::char_take_damage).at(0).u32("record"); }
};

// Codes 0 and 1 compare the attacker's side with front and back. On a match the parameter 5
// replaces the attack number, and otherwise the attack goes on as 2, but the walk stops in both
// cases.
TEST_F(ReactionRules, FrontAndBackRulesEndTheWalkEitherWay) {
    struct Row {
        const char* what;
        uint8_t code;
        uint16_t facing;
        uint32_t number;
    };
    const Row rows[] = {
        {"front rule, attacker 0xF000 off the front", 0, 0x1000, 5},
        {"front rule, attacker behind", 0, 0x8000, attack},
        {"back rule, attacker behind (0x8000)", 1, 0x8000, 5},
        {"back rule, attacker in front", 1, 0x1000, attack},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker(1, {100, 0, 0});
        const vaddr t = target(r.facing);
        // The second rule would match any kind 4 attack and make the number 9, so a 9 in the
        // result means the walk went on too far.
        rule_list({{0, 4, r.code, 5}, {0, 4, 2, 9}});
        EXPECT_EQ(apply(a, t), 1u << 5);
        EXPECT_EQ(damaged_number(), r.number) << "the second rule is never consulted";
    }
}

// A rule takes effect when its condition holds and its kind fits. The lists put rules that must be
// passed over in front of one that applies, or use a code that absorbs the attack.
TEST_F(ReactionRules, RulesMatchByKindConditionAndAbsorb) {
    const vaddr a = attacker(1, {100, 0, 0});
    const vaddr t = target(0);
    // A failed condition skips its rule; a rule for another kind too.
    rule_list({{3, 4, 3, 0}, {0, 7, 3, 0}, {0, 4, 2, 9}});
    // Condition 3 asks for a busy target and this one is idle, and the second rule is for kind 7.
    // Both carry the absorbing code, so taking either by mistake would leave no damage call at
    // all.
    apply(a, t);
    EXPECT_EQ(damaged_number(), 9u);
    // Bit 7 of the code: every kind but its own.
    rule_list({{0, 7 | 0, 0x80 | 2, 8}});
    // The rule names kind 7 and the attack is of kind 4, so the inverted match succeeds and code 2
    // puts 8 in place of the number.
    apply(a, t);
    EXPECT_EQ(damaged_number(), 8u);
    // Absorbed: no damage, the mask unchanged.
    rule_list({{0, 4, 3, 0}});
    // The mask handed in, 0x100, comes back without bit 5: an absorbed attack does not count the
    // target as hit, but it keeps the hits gathered before.
    EXPECT_EQ(apply(a, t, 0x100), 0x100u);
    EXPECT_EQ(calls(game::fn::char_take_damage), 0u);
}

// Here front and back are conditions in the first byte, 1 and 2, not codes in the third. When the
// condition fails the rule is skipped, the list ends and the attack stays number 2.
TEST_F(ReactionRules, FrontAndBackConditionsMeasureTheAttackerOffTheTargetsFacing) {
    struct Row {
        const char* what;
        uint8_t condition;
        uint16_t facing;
        uint32_t number;
    };
    // The attacker faces the target's way, so measured from its own facing
    // the target would always be behind it.
    const Row rows[] = {
        {"front condition, attacker 0x1000 off the front", 1, 0x1000, 9},
        {"front condition, attacker behind", 1, 0x8000, attack},
        {"back condition, attacker behind", 2, 0x8000, 9},
        {"back condition, attacker 0x1000 off the front", 2, 0x1000, attack},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker(1, {100, 0, 0});
        // Pins the attacker's yaw to 0, pointing away from the target at the origin. The front row
        // would fail if the angle were taken from this yaw instead of the target's.
        game::store(rdram, a, cr::yaw, uint16_t{0});
        const vaddr t = target(r.facing);
        rule_list({{r.condition, 4, 2, 9}});
        apply(a, t);
        EXPECT_EQ(damaged_number(), r.number);
    }
}

// Conditions 3 and 4 test whether the target is busy, in opposite senses. The rows also separate a
// code that ends the walk, such as 9, from codes with no meaning, such as 14 and 0x7F, which let
// the next rule have its turn.
TEST_F(ReactionRules, BusyConditionsAndCodesNineAndPastThirteen) {
    struct Row {
        const char* what;
        std::array<uint8_t, 4> first;
        uint8_t busy;
        uint32_t number;
    };
    // A second rule for the same kind would make the attack number 9.
    const Row rows[] = {
        {"busy: the busy rule applies", {3, 4, 2, 8}, 1, 8},
        {"not busy: the not-busy rule applies", {4, 4, 2, 8}, 0, 8},
        {"busy: the not-busy rule is skipped", {4, 4, 2, 8}, 1, 9},
        {"code 9 ends the walk with the attack as it is", {0, 4, 9, 8}, 0, attack},
        {"code 14 goes on to the next rule", {0, 4, 14, 8}, 0, 9},
        {"code 0x7F goes on to the next rule", {0, 4, 0x7F, 8}, 0, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker(1, {100, 0, 0});
        const vaddr t = target(0);
        // A non-zero action_hold is what counts as busy.
        game::store(rdram, t, cr::action_hold, r.busy);
        rule_list({r.first, {0, 4, 2, 9}});
        EXPECT_EQ(apply(a, t), 1u << 5);
        EXPECT_EQ(damaged_number(), r.number);
    }
}

// Code 8 catches the target. When that is a player in movement mode 2 and not under a script, the
// catch also throws it up: speed 50, gravity 2, motion state 0 and a boost timer of 30.
TEST_F(ReactionRules, ACaughtRidingPlayerIsThrownUpward) {
    neighbours.fake(game::fn::char_voice_cue_300_1800);
    struct Row {
        const char* what;
        bool player_target;
        uint8_t movement_mode, scripted;
        bool thrown;
    };
    const Row rows[] = {
        {"a riding player", true, 2, 0, true},
        {"a walking player", true, 0, 0, false},
        {"a player in a special movement", true, 1, 0, false},
        {"a riding player under a script", true, 2, 1, false},
        {"another character", false, 2, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr a = attacker(1, {100, 0, 0});
        // The two helpers differ in more than the class: target() also chooses the rule set, while
        // player() comes with a state record. The next lines even this out, so that both kinds of
        // target meet the same rule.
        const vaddr t = r.player_target ? player(5) : target(0);
        game::store(rdram, t, cr::reaction_set, 1);
        game::store(rdram, t, cr::motion_state, uint8_t{3});
        game::store(rdram, t, cr::speed_y, -4.0f);
        game::store(rdram, t, cr::gravity, 1.0f);
        // The other character gets a spare state area. It has no use for one, but this lets the
        // checks below prove that the throw wrote nothing there.
        const vaddr state = r.player_target ? state_of(t) : data_area + 0x20000;
        // The state memory is reused from row to row. Without this, the boost timer of 30 from the
        // first row would still stand when the walking player is checked.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        game::store(rdram, t, cr::player_state, state);
        game::store(rdram, state, ps::movement_mode, r.movement_mode);
        game::store(rdram, state, ps::scripted_control, r.scripted);
        rule_list({{0, 4, 8, 7}});
        apply(a, t);
        EXPECT_EQ(game::load(rdram, state, ps::boost_timer), r.thrown ? 30 : 0);
        EXPECT_EQ(game::load(rdram, t, cr::motion_state), r.thrown ? 0 : 3);
        // The starting values -4 and 1 differ from the throw's 50 and 2, so a throw that ran in
        // part is noticed as well.
        EXPECT_EQ(game::load(rdram, t, cr::speed_y), r.thrown ? 50.0f : -4.0f);
        EXPECT_EQ(game::load(rdram, t, cr::gravity), r.thrown ? 2.0f : 1.0f);
    }
}

// Code 7 swaps in another reaction when the damage would kill. It sets the life to 0 itself: the
// damage step is a fake here, so nobody else could have done it.
TEST_F(ReactionRules, CodeSevenTakesTheReplacementAtExactlyLethalDamage) {
    game::store(rdram, entry(attack), ae::damage, 3);
    struct Row {
        uint8_t life, life_after;
        bool replaced;
    };
    // The damage is 3. Life 3 and life 2 both end at 0 with the replacement, and life 2 does not
    // wrap round to 255. Life 4 survives, so it is left for the damage step to reduce.
    for (const Row& r : {Row{3, 0, true}, Row{2, 0, true}, Row{4, 4, false}}) {
        const vaddr a = attacker(1, {100, 0, 0});
        const vaddr t = target(0);
        game::store(rdram, t, cr::life, r.life);
        rule_list({{0, 4, 7, 6}});
        apply(a, t);
        EXPECT_EQ(game::load(rdram, t, cr::life), r.life_after) << int(r.life);
        const uint32_t table = calls_to(game::fn::char_take_damage).at(0).address("reactions");
        // The damage step indexes the table it is given with the attack number, here 2. The
        // address is therefore moved back by two entries, so that entry 2 of the shifted table is
        // reaction attack 6.
        EXPECT_EQ(table, r.replaced ? ad::reaction_attacks + ae::size * 6 - ae::size * attack : ad::default_attacks);
    }
}

// Each row gives the target a single rule and checks what comes out of it: the returned mask,
// whether damage was called and with what, and the sound. Absorbing codes return the mask as it
// came, the others add the target's bit.
TEST_F(ReactionRules, CatchesThrowsHandlerHitsAndAbsorbingCodesSkipTheDamageStep) {
    constexpr vaddr handler = 0x15FF0040;
    game::store(rdram, entry(attack), ae::sound, 0x1234u);
    game::store(rdram, entry(attack), ae::handler, 3);
    // Handlers are looked up by the entry's handler number in a table of words, so number 3 is
    // read 12 bytes in.
    write_u32(ad::attack_hit_handlers + 4 * 3, handler);
    neighbours.fake(handler);
    neighbours.fake_all(game::fn::char_voice_cue_300_1800, game::fn::char_sound_once_volume);
    // The resolve turns the word it is handed into another, so what is
    // played shows which word went in.
    neighbours.fake(game::fn::char_sound_resolve, [&](uint8_t* r, recomp_context* c) {
        const game::vaddr word = neighbours.last(game::fn::char_sound_resolve).address("word");
        // Adds 0x100 in place, so the hit sound 0x77 must reach the player as 0x177. An unresolved
        // word would still read 0x77.
        game::write_u32(r, word, game::read_u32(r, word) + 0x100);
        c->r2 = 1;
    });
    // The bit 0x100 stands for an earlier hit in slot 8. It has to survive in every row, whether
    // or not slot 5 is added to it.
    constexpr uint32_t before = 0x100, with_target = before | 1u << 5;
    struct Row {
        const char* what;
        uint8_t code, parameter;
        uint16_t anim;
        float height;
        uint32_t mask;
        bool damaged;
        uint32_t damage_mask, reactions;  // what the damage step got
        uint32_t voice;                   // the command word; 0 none
    };
    // Reaction attack 6, addressed so that indexing with attack number 2 lands on it.
    const uint32_t shifted = ad::reaction_attacks + ae::size * 6 - ae::size * attack;
    // Codes 10, 11 and 12 appear on both sides of their condition: the right animation or another,
    // 8.5 or exactly 8 above the floor, in the air or on it. For codes 4 and 6 the damage step
    // still runs, but with a damage mask of 0.
    const Row rows[] = {
        {"8: a catch", 8, 7, 0, 0.0f, with_target, false, 0, 0, 0x1234},
        {"10 in the throw animation", 10, 0, 0x283, 0.0f, before, false, 0, 0, 0xFF0102E2},
        {"10 in another animation: damage", 10, 0, 0x282, 0.0f, with_target, true, 15, ad::default_attacks, 0},
        {"11 above 8: absorbed", 11, 0, 0, 8.5f, before, false, 0, 0, 0},
        {"11 at 8: damage", 11, 0, 0, 8.0f, with_target, true, 15, ad::default_attacks, 0},
        {"12 in the air: absorbed", 12, 0, 0, 1.0f, before, false, 0, 0, 0},
        {"12 on the floor: absorbed, the attack ends", 12, 0, 0, 0.0f, before, false, 0, 0, 0},
        {"13: through the handler", 13, 0, 0, 0.0f, with_target, false, 0, 0, 0x1234},
        {"4 with 255: the same attack, no damage", 4, 255, 0, 0.0f, with_target, true, 0, ad::default_attacks, 0},
        {"5: the replacement", 5, 6, 0, 0.0f, with_target, true, 15, shifted, 0},
        {"6: the replacement, no damage", 6, 6, 0, 0.0f, with_target, true, 0, shifted, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const vaddr a = attacker(1, {100, 0, 0});
        // An uneven value, so that the heading of a thrown target can be recognised as the
        // attacker's yaw.
        game::store(rdram, a, cr::yaw, 0x2345);
        const vaddr t = target(0);
        game::store(rdram, t, cr::anim_id, row.anim);
        game::store(rdram, t, cr::floor_dist, row.height);
        // All bits are set, so the ones a catch clears stand out: 0xFFFBFFBF is missing bits 6 and
        // 18.
        game::store(rdram, t, cr::state_flags, 0xFFFFFFFFu);
        game::store(rdram, t, cr::attack_no, 4);
        game::store(rdram, t, cr::hit_sound, 0x77u);
        // The sound word is shared memory and would otherwise still show the command of the row
        // before when a row expects none.
        write_u32(game::motion_data::sound_word, 0);
        rule_list({{0, 4, row.code, row.parameter}});
        EXPECT_EQ(apply(a, t, before), row.mask);
        const auto damage = calls_to(game::fn::char_take_damage);
        ASSERT_EQ(damage.size(), row.damaged ? 1u : 0u);
        if (row.damaged) {
            EXPECT_EQ(damage[0].u32("record"), attack);
            EXPECT_EQ(damage[0].u32("mask"), row.damage_mask);
            EXPECT_EQ(damage[0].address("reactions"), row.reactions);
        }
        // A catch and a handler hit both issue the attack's own sound word, the throw a fixed
        // command. The word is written and the cue routine called together, or neither happens.
        EXPECT_EQ(read_u32(game::motion_data::sound_word), row.voice);
        EXPECT_EQ(calls(game::fn::char_voice_cue_300_1800), row.voice != 0 ? 1u : 0u);
        const bool handled = row.code == 13;
        const auto handlers = neighbours.calls_to(handler);
        ASSERT_EQ(handlers.size(), handled ? 1u : 0u);
        // The handler takes the place of the damage step and gets attacker and target in that
        // order. The target's hit sound is resolved for the attacker but played on the target.
        if (handled) {
            EXPECT_EQ(handlers[0].args[0], a);
            EXPECT_EQ(handlers[0].args[1], t);
            const auto played = calls_to(game::fn::char_sound_once_volume);
            ASSERT_EQ(played.size(), 1u) << "the target's hit sound";
            EXPECT_EQ(calls_to(game::fn::char_sound_resolve).at(0).address("character"), a) << "resolved for the attacker";
            EXPECT_EQ(played[0].u32("id"), 0x177u) << "the hit sound as resolved";
            EXPECT_EQ(played[0].address("character"), t);
            EXPECT_EQ(played[0].u32("volume"), 24000u);
        }
        // A catch ties the two characters together: the attacker records slot 5 as 0x85 and gets a
        // timer of 60. The target's own attack stops, and the rule's parameter 7 becomes its
        // default key.
        if (row.code == 8) {
            EXPECT_EQ(game::load(rdram, a, cr::last_target), 0x85);
            EXPECT_EQ(game::load(rdram, a, cr::catch_timer), 60);
            EXPECT_EQ(game::load(rdram, t, cr::state_flags), 0xFFFBFFBFu);
            EXPECT_EQ(game::load(rdram, t, cr::default_key), 7);
            EXPECT_EQ(game::load(rdram, t, cr::landing_marker), 1);
            EXPECT_EQ(game::load(rdram, t, cr::attack_no), 0);
        }
        // A throw sends the target off along the attacker's yaw at speed 25 and gives the attacker
        // default key 13.
        if (row.anim == 0x283) {
            EXPECT_EQ(game::load(rdram, t, cr::heading), 0x2345);
            EXPECT_EQ(game::load(rdram, t, cr::speed), 25.0f);
            EXPECT_EQ(game::load(rdram, a, cr::default_key), 13);
        }
        // The attacker's own attack stops in two cases, the throw and code 12 with the target on
        // the floor. The second also leaves 100 in its type word, which tells the two endings
        // apart.
        const bool attack_ends = row.code == 10 ? row.anim == 0x283 : row.code == 12 && row.height == 0.0f;
        EXPECT_EQ(game::load(rdram, a, cr::attack_no), attack_ends ? 0 : attack + 1);
        EXPECT_EQ(game::load(rdram, a, cr::type_word), attack_ends && row.code == 12 ? 100u : 0u);
    }
}

// An area attack has no character of its own, so it fills the scratch record in slot 25, makes
// that slot current and runs the reach from there. The caller's current slot must be back
// afterwards.
TEST_F(Attacks, AnAreaAttackRestoresTheCurrentSlot) {
    // What the reach finds in the scratch record: every word handed, none
    // of them the value a reset leaves.
    std::vector<uint32_t> seen;
    std::vector<float> floats;
    // The scratch record and the current slot are read during the call, since the slot has changed
    // back by the time the routine returns.
    neighbours.fake(game::fn::char_attack_reach, [&](uint8_t* rdram, recomp_context* ctx) {
        const vaddr x = U32(ctx->r4);
        seen = {game::read_u8(rdram, game::character_data::current_slot), game::load(rdram, x, cr::attack_no),
                game::load(rdram, x, cr::target), game::load(rdram, x, cr::type), U32(ctx->r5),
                game::load(rdram, x, cr::link_back), game::load(rdram, x, cr::heading), game::load(rdram, x, cr::effect_list)};
        floats = {game::load(rdram, x, cr::pos[0]), game::load(rdram, x, cr::pos[1]), game::load(rdram, x, cr::pos[2]),
                  game::load(rdram, x, cr::attack_timer), game::load(rdram, x, cr::scale_x), game::load(rdram, x, cr::scale_y)};
        ctx->r2 = 0x24;
    });
    write_u8(game::character_data::current_slot, 7);
    // The first two coordinates go in as floats and the third as its bit pattern in a word. Then
    // follow the attack number 4 and the launcher's slot 9, which the record holds plus 1 as 5 and
    // 10.
    const uint32_t mask = game::call_with_float_pair(rdram, &ctx, game::area_attack_at, 1.0f, 2.0f, float_bits(3.0f), 4u, 9u,
                                                     0x1234u, 0x65u, 0x80471230u);
    EXPECT_EQ(mask, 0x24u) << "the reach's mask";
    EXPECT_EQ(read_u8(game::character_data::current_slot), 7);
    const std::vector<uint32_t> expected{25, 5, 10, 255, 25, 0x65, 0x1234, 0x80471230u};
    EXPECT_EQ(seen, expected) << "slot 25, attack + 1, launcher + 1, no type; link byte, heading, source point";
    EXPECT_EQ(floats, (std::vector<float>{1.0f, 2.0f, 3.0f, 100.0f, 0.5f, 0.5f}));

    // The second run hits nobody, to show that the slot is put back on that path too. It starts
    // from slot 3 so that the 7 of the first run cannot satisfy the check.
    neighbours.fake(game::fn::char_attack_reach, 0u);
    write_u8(game::character_data::current_slot, 3);
    EXPECT_EQ(game::call_with_float_pair(rdram, &ctx, game::area_attack_at, 1.0f, 2.0f, float_bits(3.0f), 4u, 9u, 0u, 0u, 0u), 0u);
    EXPECT_EQ(read_u8(game::character_data::current_slot), 3) << "restored when nothing was hit too";
}

// The speeds come from the reaction table, not from the attack that caused the hit. The routine
// also turns the pending action into the running one: the step returns to 0 and the pending byte
// to 0xFF.
TEST_F(Attacks, AKnockBackTakesItsSpeedsFromTheReactionAttackAndStartsThePendingAction) {
    // Reaction attack 3 of four, each with its own speeds.
    for (uint32_t n = 0; n < 4; n++) {
        const vaddr e = entry(n, ad::reaction_attacks);
        // The entries differ by 1 in each field, so the 13, 23 and 33 below can come only from
        // entry 3, and a wrong index shows which entry was read.
        game::store(rdram, e, ae::knock_speed, 10.0f + n);
        game::store(rdram, e, ae::knock_speed_y, 20.0f + n);
        game::store(rdram, e, ae::knock_gravity, 30.0f + n);
    }
    const vaddr c = character(4);
    game::store(rdram, c, cr::pending_action, 0x85);
    game::store(rdram, c, cr::action_step, 6);
    // Slot 9 is made current while the character sits in slot 4, so the check on the start call
    // can tell the current slot from the character's own.
    slot_is_current(9);
    call(game::char_start_knockback, c, 3u);
    EXPECT_EQ(game::load(rdram, c, cr::speed), 13.0f);
    EXPECT_EQ(game::load(rdram, c, cr::speed_y), 23.0f);
    EXPECT_EQ(game::load(rdram, c, cr::gravity), 33.0f);
    // 0xFE marks the character as busy with a reaction, and other tests here read the same byte to
    // see whether one started.
    EXPECT_EQ(game::load(rdram, c, cr::action_hold), 0xFE);
    EXPECT_EQ(game::load(rdram, c, cr::action_step), 0);
    EXPECT_EQ(game::load(rdram, c, cr::action_index), 5) << "the pending action without its top bit";
    EXPECT_EQ(game::load(rdram, c, cr::pending_action), 0xFF);
    const auto index = calls_to(game::fn::char_action_index);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].u32("code"), 5u);
    EXPECT_EQ(index[0].address("character"), c);
    const auto start = calls_to(game::fn::func_1505E874);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].u32("not_read_a"), 9u) << "the current slot";
    EXPECT_EQ(start[0].address("character"), c);
}

// The search goes through the player slots in order and stops at the first that fits, so it does
// not look for the nearest. It returns the slot number, or -1 when nobody fits.
TEST_F(Attacks, ThePlayerAheadIsTheFirstSlotInRangeAndInTheHeadingsWindow) {
    // The looking character (slot 6) at the origin, its heading and facing
    // apart; players along +x, bearing 0, 10 above it (a height apart that
    // the bearing must not take in). Range = speed 100 x 2.0 x 0.5.
    struct Row {
        const char* what;
        uint16_t heading;
        float first_x, second_x;
        bool first_free;
        uint32_t last_view;
        int32_t found;
    };
    // The window of 0x2000 reaches 0x1000 to each side, and its two edges differ. Heading 0x0FFF
    // is accepted and 0x1000 is not, while on the other side 0xF000 is accepted and 0xEFFF is not.
    // Distance 100 is already out of range.
    const Row rows[] = {
        {"the first slot, though the second is nearer", 0, 99, 50, false, 3, 1},
        {"a free slot is passed over", 0, 99, 50, true, 3, 2},
        {"at the range itself: out", 0, 100, 50, false, 3, 2},
        {"beyond the last view: not looked at", 0, 100, 50, false, 1, -1},
        {"the window's near edge", 0x0FFF, 99, 50, false, 3, 1},
        {"just past it", 0x1000, 99, 50, false, 3, -1},
        {"the window's far edge", 0xF000, 99, 50, false, 3, 1},
        {"just before it", 0xEFFF, 99, 50, false, 3, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(6);
        game::store(rdram, c, cr::heading, r.heading);
        // The facing points the opposite way, so a search that used yaw instead of heading would
        // find nobody in the first row.
        game::store(rdram, c, cr::yaw, uint16_t{0x8000});
        game::store(rdram, c, cr::speed, 100.0f);
        const vaddr first = player(1, {r.first_x, 10, 0});
        player(2, {r.second_x, 10, 0});
        if (r.first_free) game::store(rdram, first, cr::class_word, 0u);
        // Gives the highest slot to look at. With 1 the player in slot 2 is left out although it
        // stands in range.
        write_u32(ad::last_view_index, r.last_view);
        EXPECT_EQ(static_cast<int32_t>(U32(call(game::char_find_player_ahead, c, 0x77u, 0x2000u, float_bits(2.0f)))),
                  r.found);
    }
}

// Runs the real damage step with an attack entry of its own, number 1 in a separate table. The
// handler, the sound resolve and the broadcast are faked so that their arguments can be checked.
class Damage : public Attacks {
protected:
    static constexpr vaddr table = data_area + 0x70000;
    static constexpr vaddr handler = 0x15FF0000;
    static constexpr uint32_t k = 1;

    // Fills in the entry most tests start from, and a test changes just the fields it is about.
    // The low seven bits of the cooldown byte, 9, are what later turns up in the target's
    // hit_immunity.
    void SetUp() override {
        Attacks::SetUp();
        const vaddr e = entry(k, table);
        game::store(rdram, e, ae::kind, 5);
        game::store(rdram, e, ae::damage, 2);
        game::store(rdram, e, ae::knock_speed, 12.0f);
        game::store(rdram, e, ae::knock_speed_y, 20.0f);
        game::store(rdram, e, ae::knock_gravity, 3.0f);
        game::store(rdram, e, ae::handler, 2);
        game::store(rdram, e, ae::sound, 0x55);
        game::store(rdram, e, ae::cooldown, 0x80 | 9);
        // Byte 8 is the word for handler number 2, the number stored in the entry above.
        write_u32(ad::attack_hit_handlers + 8, handler);
        neighbours.fake(handler);
        // The resolve turns the word it is handed into another.
        neighbours.fake(game::fn::char_sound_resolve, [this](uint8_t* r, recomp_context* c) {
            const game::vaddr word = neighbours.last(game::fn::char_sound_resolve).address("word");
            game::write_u32(r, word, game::read_u32(r, word) + 0x100);
            c->r2 = 1;
        });
        // The message is read from memory while the call runs, as the caller may reuse that space
        // afterwards. Its first word is the character and the byte after it the id.
        neighbours.fake(game::fn::object_broadcast_range, [this](uint8_t* rdram, recomp_context* ctx) {
            notices.push_back({U32(ctx->r4), U32(ctx->r5), U32(ctx->r7), game::read_u32(rdram, U32(ctx->r6)),
                               game::read_u8(rdram, U32(ctx->r6) + 4)});
        });
    }
    // Passes the same table as attack and as reaction table, so tests that use it cannot tell
    // which of the two a field came from. It empties both the recorded calls and the notices.
    void hit(vaddr a, vaddr t, uint32_t mask = 15) {
        neighbours.clear_calls();
        notices.clear();
        call(game::char_take_damage, a, t, table, table, k, game::slot_of_character(t) + 1, mask);
    }
    std::vector<std::array<uint32_t, 5>> notices;  // first, last class, message, character, id
};

// Damage beyond the remaining life stops at 0. A damage mask of 0, or a busy target with the flag
// set, keeps the life as it is, but the knock-back, the cooldown and the record of the hit follow
// all the same.
TEST_F(Damage, HealthNeverWrapsAndEveryHitKnocksBack) {
    struct Row {
        const char* what;
        uint8_t damage, life;
        uint32_t mask;
        uint16_t flags;
        uint8_t busy;
        uint8_t life_after;
    };
    // In the second row, 3 - 5 in a byte would wrap round to 254, and the target would come out of
    // the hit with more life than before.
    const Row rows[] = {
        {"part of the health", 2, 3, 15, 0, 0, 1},
        {"more than the health", 5, 3, 15, 0, 0, 0},
        {"mask 0", 5, 3, 0, 0, 0, 3},
        {"busy with flag 1", 5, 3, 15, ae::no_damage_while_busy, 1, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        game::store(rdram, entry(k, table), ae::damage, r.damage);
        game::store(rdram, entry(k, table), ae::flags, r.flags);
        const vaddr a = attacker();
        const vaddr t = victim(5);
        game::store(rdram, t, cr::life, r.life);
        game::store(rdram, t, cr::action_hold, r.busy);
        hit(a, t, r.mask);
        EXPECT_EQ(game::load(rdram, t, cr::life), r.life_after);
        EXPECT_EQ(game::load(rdram, t, cr::speed), 12.0f);
        EXPECT_EQ(game::load(rdram, t, cr::speed_y), 20.0f);
        EXPECT_EQ(game::load(rdram, t, cr::gravity), 3.0f);
        EXPECT_EQ(calls(game::fn::func_1505E874), 1u) << "the reaction starts";
        EXPECT_EQ(game::load(rdram, t, cr::action_hold), 0xFE);
        EXPECT_EQ(game::load(rdram, t, cr::hit_immunity), 9);
        EXPECT_EQ(game::load(rdram, a, cr::last_target), 5 | 0x80);
    }
}

// Each row sets one entry flag and checks all the fields these flags can touch, so a flag with a
// side effect on another field is noticed too.
TEST_F(Damage, AttackFlagsTurnStaggerLiftAndMarkTheTarget) {
    write_f32(ad::lift_on_hit, 7.0f);
    // The target stands 30 along x and -40 along z from the attacker. The yaw routine takes the z
    // difference with its sign turned, hence 40.
    const uint16_t away = game::fn::yaw16_from_delta(rdram, &ctx, 30.0f, 40.0f);
    struct Row {
        const char* what;
        uint16_t flags;
        bool player_target;
        float knock_speed_y;
        uint16_t heading;
        bool reacts;
        uint8_t hold_flags;
        float floor_dist;
        bool origin;
    };
    // The 0x200 rows share the flag but differ in upward speed. With 20 the target is raised from
    // 2 to 2 + 7 = 9, and with 0 it stays at 2, though bit 0x20 is set in both.
    const Row rows[] = {
        {"no flags", 0, false, 20, 0x1000, true, 0, 2, false},
        {"turned straight away", ae::knocks_away, false, 20, away, true, 0, 2, false},
        {"a player staggers", ae::no_player_reaction, true, 20, 0x1000, false, 0, 2, false},
        {"others react all the same", ae::no_player_reaction, false, 20, 0x1000, true, 0, 2, false},
        {"knocked up and lifted", 0x200, false, 20, 0x1000, true, 0x20, 9, false},
        {"knocked flat, not lifted", 0x200, false, 0, 0x1000, true, 0x20, 2, false},
        {"the origin kept", ae::records_origin, false, 20, 0x1000, true, 0x40, 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        game::store(rdram, entry(k, table), ae::flags, r.flags);
        game::store(rdram, entry(k, table), ae::knock_speed_y, r.knock_speed_y);
        // Puts -1 in all three words, so the rows that must not record an origin can prove that
        // nothing was written.
        for (uint32_t i = 0; i < 3; i++) write_f32(ad::hit_origin + 4 * i, -1.0f);
        const vaddr a = attacker(1, {10, 5, 20});
        // Without the flag that turns the target straight away, it takes over this heading, since
        // the entry adds no angle of its own.
        game::store(rdram, a, cr::heading, uint16_t{0x1000});
        const vaddr t = r.player_target ? player(5, {40, 0, -20}) : victim(5, {40, 0, -20});
        game::store(rdram, t, cr::floor_dist, 2.0f);
        hit(a, t);
        EXPECT_EQ(game::load(rdram, t, cr::heading), r.heading);
        EXPECT_EQ(calls(game::fn::func_1505E874), r.reacts ? 1u : 0u);
        EXPECT_EQ(game::load(rdram, t, cr::action_hold), r.reacts ? 0xFE : 0);
        // The stagger takes the place of the reaction: action_hold stays 0 and no action starts,
        // but the timer in the player state is set.
        if (r.player_target) { EXPECT_EQ(game::load(rdram, state_of(t), ps::stagger_timer), 8000); }
        EXPECT_EQ(game::load(rdram, t, cr::hold_flags) & 0x60, r.hold_flags);
        EXPECT_EQ(game::load(rdram, t, cr::floor_dist), r.floor_dist);
        // The origin is stored with the height last, so the attacker at (10, 5, 20) is read back
        // as 10, 20, 5.
        const Vec3 origin = game::read_vec3(rdram, ad::hit_origin);
        EXPECT_EQ((std::vector<float>{origin.x, origin.y, origin.z}),
                  (r.origin ? std::vector<float>{10, 20, 5} : std::vector<float>{-1, -1, -1})) << "x, z, y";
    }
}

// The damage byte carries flags above the amount: 0x42 and 0x22 are an amount of 2 with bit 6 or
// bit 5 added. The reaction number is the entry's kind, 5, unless the target brings an override.
TEST_F(Damage, DamageBitsFlagsAndTheTypesOverrideShapeTheReaction) {
    struct Row {
        const char* what;
        uint8_t damage;
        uint16_t flags;
        uint8_t override;
        uint16_t heading;
        uint8_t hold_flags;
        bool move_cleared;
        uint8_t reaction;
    };
    const Row rows[] = {
        {"plain", 2, 0, 0, 0x1000, 0, false, 5},
        {"damage bit 6 keeps the heading", 0x42, 0, 0, 0x0777, 0, false, 5},
        {"damage bit 5 marks bit 1", 0x22, 0, 0, 0x1000, 0x02, false, 5},
        {"flag 2 marks bit 7", 2, 2, 0, 0x1000, 0x80, false, 5},
        {"flag 0x100 clears the move", 2, ae::clears_move, 0, 0x1000, 0, true, 5},
        {"the type's own reaction", 2, 0, 0x33, 0x1000, 0, false, 0x33},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        game::store(rdram, entry(k, table), ae::damage, r.damage);
        game::store(rdram, entry(k, table), ae::flags, r.flags);
        const vaddr a = attacker();
        game::store(rdram, a, cr::heading, uint16_t{0x1000});
        const vaddr t = victim(5);
        // A heading unlike the attacker's 0x1000, so that it can be seen whether the hit turned
        // the target or left it alone.
        game::store(rdram, t, cr::heading, uint16_t{0x0777});
        game::store(rdram, t, cr::move_script, 0x80123450u);
        game::store(rdram, t, cr::reaction_override, r.override);
        hit(a, t);
        EXPECT_EQ(game::load(rdram, t, cr::heading), r.heading);
        EXPECT_EQ(game::load(rdram, t, cr::hold_flags), r.hold_flags);
        EXPECT_EQ(game::load(rdram, t, cr::move_script), r.move_cleared ? 0u : 0x80123450u);
        // The kind goes on to become the started action's index, so this shows whether the code or
        // the override won.
        EXPECT_EQ(game::load(rdram, t, cr::action_index), r.reaction);
    }
}

// The clears_move flag wipes the script and the timer of whoever is hit. The exception needs both
// conditions, a player and multiplayer, and the rows switch off one at a time.
TEST_F(Damage, InMultiplayerAHitPlayerKeepsItsMoveAndTimer) {
    game::store(rdram, entry(k, table), ae::flags, ae::clears_move);
    struct Row {
        const char* what;
        bool player, multiplayer, kept;
    };
    const Row rows[] = {
        {"a player in multiplayer", true, true, true},
        {"a player alone", true, false, false},
        {"another character in multiplayer", false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(game::motion_data::multiplayer_active, r.multiplayer);
        const vaddr a = attacker();
        const vaddr t = r.player ? player(5, {40, 0, 0}) : victim(5);
        game::store(rdram, t, cr::move_script, 0x80123450u);
        game::store(rdram, t, cr::move_timer, uint16_t{700});
        hit(a, t);
        EXPECT_EQ(game::load(rdram, t, cr::move_script), r.kept ? 0x80123450u : 0u);
        EXPECT_EQ(game::load(rdram, t, cr::move_timer), r.kept ? 700 : 0);
    }
    write_u8(game::motion_data::multiplayer_active, 0);
}

// Kind 39 leaves out the handler and the reaction but nothing else: the knock speed, the sound and
// the cooldown are checked for both kinds alike.
TEST_F(Damage, Code39SkipsTheHitRoutineAndTheReaction) {
    for (uint8_t kind : {5, 39}) {
        game::store(rdram, entry(k, table), ae::kind, kind);
        const vaddr a = attacker();
        const vaddr t = victim(5);
        hit(a, t);
        const size_t expected = kind == 39 ? 0 : 1;
        EXPECT_EQ(calls(handler), expected) << int(kind);
        EXPECT_EQ(calls(game::fn::func_1505E874), expected);
        EXPECT_EQ(game::load(rdram, t, cr::action_hold), kind == 39 ? 0 : 0xFE);
        EXPECT_EQ(game::load(rdram, t, cr::speed), 12.0f);
        EXPECT_EQ(calls(game::fn::sound_play_character_once), 1u);
        const test::DeclaredCall sound = neighbours.last(game::fn::sound_play_character_once);
        EXPECT_EQ(sound.address("character"), t) << "the attack's sound on the one it hit";
        // The entry's sound 0x55 has 0x100 added by the faked resolve, so 0x155 proves that the
        // resolved word is the one played.
        EXPECT_EQ(sound.words({"id", "volume", "near", "far"}), (std::vector<uint32_t>{0x155, 28000, 300, 1800})) << "as resolved";
        EXPECT_EQ(game::load(rdram, t, cr::hit_immunity), 9);
    }
}

// The attack record and the reaction record hold different values in every
// field, so reading one where the other is meant fails.
TEST_F(Damage, EachFieldComesFromTheAttackOrTheReactionRecord) {
    // The reaction table lies 0x1000 further on, and its entry with the same number k is the one
    // used.
    constexpr vaddr reactions = table + 0x1000;
    const vaddr ak = entry(k, table), rk = entry(k, reactions);
    game::store(rdram, ak, ae::flags, 0);
    // Bit 7 lets the reaction's code replace the attack's, so the action started is 7 and not 5.
    game::store(rdram, rk, ae::kind, 0x80 | 7);
    game::store(rdram, rk, ae::damage, 3);
    // The angle is a byte that counts in steps of 256, so 0x10 adds 0x1000 to the attacker's
    // heading of 0x1000 and the target ends at 0x2000.
    game::store(rdram, rk, ae::knock_dir, 0x10);
    game::store(rdram, rk, ae::knock_speed, 30.0f);
    game::store(rdram, rk, ae::knock_speed_y, 40.0f);
    game::store(rdram, rk, ae::knock_gravity, 5.0f);
    game::store(rdram, rk, ae::reaction_byte, 9);
    game::store(rdram, rk, ae::sound, 0x66);
    game::store(rdram, rk, ae::cooldown, 0x80 | 5);
    game::store(rdram, rk, ae::flags, 0x0400);
    const vaddr a = attacker();
    const vaddr t = victim(5);
    game::store(rdram, a, cr::heading, 0x1000);
    neighbours.clear_calls();
    call(game::char_take_damage, a, t, table, reactions, k, game::slot_of_character(t) + 1, 15u);

    // The life goes from 6 to 3. With the attack's damage of 2 it would be 4.
    EXPECT_EQ(game::load(rdram, t, cr::life), 3) << "the reaction's damage";
    EXPECT_EQ(game::load(rdram, t, cr::speed), 30.0f);
    EXPECT_EQ(game::load(rdram, t, cr::speed_y), 40.0f);
    EXPECT_EQ(game::load(rdram, t, cr::gravity), 5.0f);
    EXPECT_EQ(game::load(rdram, t, cr::hold_brake), 9);
    EXPECT_EQ(game::load(rdram, t, cr::heading), 0x2000) << "the attacker's heading turned by the reaction's angle";
    EXPECT_EQ(calls(handler), 1u) << "the reaction names no routine: the attack's runs";
    EXPECT_EQ(game::load(rdram, t, cr::action_index), 7) << "the reaction's code starts the reaction";
    ASSERT_EQ(calls(game::fn::sound_play_character_once), 1u);
    EXPECT_EQ(calls_to(game::fn::sound_play_character_once)[0].u32("id"), 0x155u) << "the attack's sound first, resolved";
    EXPECT_EQ(calls_to(game::fn::char_sound_resolve).at(0).address("character"), t) << "for the target";
    // The reaction's cooldown byte would have given 5, so this field and the sound come from the
    // attack while the speeds come from the reaction.
    EXPECT_EQ(game::load(rdram, t, cr::hit_immunity), 9) << "the attack's cooldown";
    EXPECT_EQ(game::load(rdram, t, cr::hold_flags) & 4, 4) << "flag 0x400 counts from either record";
}

// A hit normally cuts the tie between a carried player and its carrier. Carriers of type 138 and
// 35 keep a live player, and the rows show two ways out of that hold: the player's death, and a
// hit with upward speed in multiplayer.
TEST_F(Damage, AHitPlayerIsFreedFromItsCarrierUnlessHeldAliveByType138Or35) {
    struct Row {
        const char* what;
        uint8_t carrier_type;
        uint8_t life;
        bool multiplayer;
        bool freed;
        uint8_t key_after;
    };
    // The last column is the key the carrier goes on with, which depends on its type. Type 50 lets
    // go as well but gets no new key, so its running move is left alone.
    const Row rows[] = {
        {"type 12 lets go", 12, 6, false, true, 15},
        {"type 138 holds a live player", 138, 6, false, false, 0},
        {"type 35 lets a dead player go", 35, 1, false, true, 10},
        {"type 138 lets a rising player go in multiplayer", 138, 6, true, true, 1},
        {"another type keeps its move", 50, 6, false, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(game::motion_data::multiplayer_active, r.multiplayer);
        const vaddr a = attacker();
        const vaddr t = player(5);
        const vaddr state = state_of(t);
        // The carrier in slot 0: the owner byte's lowest value, 1.
        const vaddr carrier = character(0, r.carrier_type);
        game::store(rdram, carrier, cr::move_script, 0x80123450);
        game::store(rdram, carrier, cr::link, 105);
        game::store(rdram, carrier, cr::hidden_views_extra, 3);
        // The owner byte is the carrier's slot plus 1, so 1 means slot 0 and 0 would mean no
        // carrier.
        game::store(rdram, t, cr::owner, 1);
        game::store(rdram, t, cr::reaction_set, 4);
        game::store(rdram, t, cr::life, r.life);
        game::store(rdram, t, cr::ledge_state, 2);
        // Bits 24 and 15 must be cleared by the hit and bit 0 must stay, which leaves 1.
        game::store(rdram, t, cr::flags, 0x01008001u);
        game::store(rdram, state, ps::movement_mode, 1);
        game::store(rdram, state, ps::ladder, 1);
        game::store(rdram, state, ps::dive_state, 1);
        game::store(rdram, state, ps::pole_countdown, int8_t{4});
        // With a damage of 1 the player with 1 life dies from this hit, and the carrier rule has
        // to see the life after the damage, not before.
        game::store(rdram, entry(k, table), ae::damage, 1);
        game::store(rdram, entry(k, table), ae::knock_speed_y, 40.0f);
        // Another slot is made current so that the last two checks can show it was put back.
        slot_is_current(2);
        hit(a, t);
        EXPECT_EQ(game::load(rdram, t, cr::owner), r.freed ? 0 : 1);
        EXPECT_EQ(game::load(rdram, carrier, cr::link), r.freed ? 0 : 105);
        EXPECT_EQ(game::load(rdram, carrier, cr::hidden_views_extra), r.freed ? 0 : 3);
        EXPECT_EQ(game::load(rdram, t, cr::reaction_set), r.freed ? 0 : 4);
        EXPECT_EQ(game::load(rdram, carrier, cr::default_key), r.key_after);
        // The carrier's script is dropped just when a new key is set, so a carrier that was not
        // freed, or got no key, goes on with its move.
        EXPECT_EQ(game::load(rdram, carrier, cr::move_script), r.freed && r.key_after != 0 ? 0u : 0x80123450u);
        const auto scored = calls_to(game::fn::mp_hit_record);
        ASSERT_EQ(scored.size(), r.multiplayer ? 1u : 0u);
        if (r.multiplayer) {
            EXPECT_EQ(scored[0].address("attacker"), a);
            EXPECT_EQ(scored[0].address("victim"), t);
        }
        // The player's transient state goes whether or not it is freed.
        EXPECT_EQ(game::load(rdram, state, ps::movement_mode), 0);
        EXPECT_EQ(game::load(rdram, state, ps::ladder), 0);
        EXPECT_EQ(game::load(rdram, state, ps::dive_state), 0);
        EXPECT_EQ(game::load(rdram, state, ps::pole_countdown), 0);
        EXPECT_EQ(game::load(rdram, t, cr::ledge_state), 0);
        // 0x01008001 with bits 24 and 15 taken out.
        EXPECT_EQ(game::load(rdram, t, cr::flags), 1u);
        EXPECT_EQ(read_u32(game::character_data::current_character), game::character_of_slot(2)) << "restored";
        EXPECT_EQ(read_u8(game::character_data::current_slot), 2) << "restored";
    }
}

// One hit sends two broadcasts to classes 0 to 104, first for the attacker and then for the
// target.
TEST_F(Damage, EveryObjectHearsOfTheHitOncePerCharacter) {
    const vaddr a = attacker();
    const vaddr t = victim(5);
    hit(a, t);
    ASSERT_EQ(notices.size(), 2u);
    // The last number is the slot plus 1, so the attacker in slot 1 is announced as 2 and the
    // target in slot 5 as 6.
    const std::array<uint32_t, 5> first{0, 104, 2, a, 2}, second{0, 104, 2, t, 6};
    EXPECT_EQ(notices[0], first);
    EXPECT_EQ(notices[1], second);
}

// Who hit whom is booked on both characters (the attacker's owner when it
// has one, else the current slot), the attacker pauses, the target's own
// attack and hop stop, the sound falls back to the reaction record's, the
// multiplayer record names the owner's record, and a type-68 attacker turns
// its target to yaw 0.
TEST_F(Damage, TheHitIsBookedOnBothCharactersAndTheOwner) {
    constexpr vaddr reactions = table + 0x1000;
    const vaddr ak = entry(k, table), rk = entry(k, reactions);
    game::store(rdram, rk, ae::kind, 7);  // bit 7 clear: the attack's code 5 stands
    game::store(rdram, rk, ae::knock_dir, 0x10);
    game::store(rdram, rk, ae::sound, 0x66);
    write_u8(game::motion_data::multiplayer_active, 1);
    struct Row {
        const char* what;
        uint8_t owner, type;
        uint32_t attack_sound;
        uint8_t last_attacker;
        uint32_t booked_slot;  // whose record the multiplayer record names
        uint16_t heading;
        uint32_t sound;
    };
    // An owner byte of 4 means slot 3, and 4 + 127 is that slot with the top bit set. Without an
    // owner the target notes the current slot 2, while the multiplayer record names the attacker's
    // own record in slot 1.
    const Row rows[] = {
        {"an attacker of its own", 0, 10, 0x55, 2 | 0x80, 1, 0x2000, 0x155},
        {"an owned attacker", 4, 10, 0x55, 4 + 127, 3, 0x2000, 0x155},
        {"an attack without a sound", 0, 10, 0, 2 | 0x80, 1, 0x2000, 0x166},
        {"a type-68 attacker", 0, 68, 0x55, 2 | 0x80, 1, 0, 0x155},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // With a sound of 0 in the attack entry, the reaction's 0x66 is resolved and played as
        // 0x166.
        game::store(rdram, ak, ae::sound, r.attack_sound);
        const vaddr a = attacker(1, {10, 0, 0});
        game::store(rdram, a, cr::type, r.type);
        game::store(rdram, a, cr::target, r.owner);
        game::store(rdram, a, cr::heading, uint16_t{0x1000});
        const vaddr t = victim(5);
        game::store(rdram, t, cr::hop, int8_t{5});
        game::store(rdram, t, cr::attack_no, uint8_t{3});
        game::store(rdram, t, cr::heading, uint16_t{0x0777});
        // The current slot differs from the attacker's slot 1, or the first row could not tell
        // which of them last_attacker was taken from.
        slot_is_current(2);
        neighbours.clear_calls();
        call(game::char_take_damage, a, t, table, reactions, k, 6u, 15u);
        EXPECT_EQ(game::load(rdram, t, cr::last_attacker), r.last_attacker);
        EXPECT_EQ(game::load(rdram, a, cr::last_target), 5 | 0x80);
        EXPECT_EQ(game::load(rdram, a, cr::catch_timer), 60) << "the attacker pauses";
        EXPECT_EQ(game::load(rdram, t, cr::attack_no), 0) << "the target's own attack stops";
        EXPECT_EQ(game::load(rdram, t, cr::hop), 0);
        EXPECT_EQ(game::load(rdram, t, cr::heading), r.heading);
        const auto booked = calls_to(game::fn::mp_hit_record);
        ASSERT_EQ(booked.size(), 1u);
        EXPECT_EQ(booked[0].address("attacker"), game::character_of_slot(r.booked_slot));
        EXPECT_EQ(booked[0].address("victim"), t);
        EXPECT_EQ(booked[0].u32("kind"), 5u);
        ASSERT_EQ(calls(game::fn::sound_play_character_once), 1u);
        EXPECT_EQ(calls_to(game::fn::sound_play_character_once)[0].u32("id"), r.sound);
    }
    write_u8(game::motion_data::multiplayer_active, 0);
}

// A player target's events run as the current character (time 800, filter
// 1) with a riding move mode kept; the hit routine is handed the attacker,
// the target and the code's cell, and the code it leaves there starts the
// reaction.
TEST_F(Damage, APlayersEventsRunAsItAndTheHitRoutineMayRewriteTheCode) {
    const vaddr a = attacker();
    const vaddr t = player(5);
    game::store(rdram, state_of(t), ps::movement_mode, uint8_t{2});
    slot_is_current(2);
    vaddr current_then = 0;
    uint32_t slot_then = 0;
    // Samples the two globals in the middle of the call, as they are back to slot 2 by the time
    // hit() returns.
    neighbours.fake(game::fn::char_anim_events_run, [&](uint8_t* r, recomp_context*) {
        current_then = game::read_u32(r, game::character_data::current_character);
        slot_then = game::read_u8(r, game::character_data::current_slot);
    });
    std::vector<uint32_t> handed;
    // The third argument is the address of the code, not the code itself. The fake reads the 5 and
    // then leaves 0x21 in its place.
    neighbours.fake(handler, [&](uint8_t* r, recomp_context* c) {
        handed = {U32(c->r4), U32(c->r5), game::read_u32(r, U32(c->r6))};
        game::write_u32(r, U32(c->r6), 0x21);
    });
    hit(a, t);
    const auto run = calls_to(game::fn::char_anim_events_run);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].address("character"), t);
    EXPECT_EQ(run[0].f32("time"), 800.0f);
    EXPECT_EQ(run[0].u32("filter"), 1u);
    EXPECT_EQ(current_then, t);
    EXPECT_EQ(slot_then, 5u);
    EXPECT_EQ(read_u32(game::character_data::current_character), game::character_of_slot(2)) << "restored";
    // Mode 2 survives the hit, unlike mode 1, which the carrier test above sees cleared to 0.
    EXPECT_EQ(game::load(rdram, state_of(t), ps::movement_mode), 2) << "a riding player keeps its mode";
    EXPECT_EQ(handed, (std::vector<uint32_t>{a, t, 5}));
    EXPECT_EQ(game::load(rdram, t, cr::action_index), 0x21) << "the rewritten code picks the reaction";
}

// Feeds the shot routine a ray record that says what was met, and checks the effects and the hit
// that follow. The result is 0 for nothing, 1 for the world and 2 for a character.
class Shots : public Attacks {
protected:
    static constexpr vaddr ray = data_area + 0x70000;
    // Gives shot kind n the value 40 + n, so the value passed on to the hit shows which kind was
    // looked up. The default yaw of 180 degrees becomes the angle 0x4000.
    void SetUp() override {
        Attacks::SetUp();
        neighbours.fake(game::fn::char_hit_from_object);
        neighbours.fake(game::fn::char_drop_items);
        write_f32(ad::shot_units_per_degree, 65536.0f / 360.0f);
        yaw(180.0f);
        for (uint32_t kind = 0; kind < 20; kind++) write_u8(ad::shot_values + kind, 40 + kind);
    }
    // Replaces the angle routine, which delivers its yaw through the pointer in r5. The pitch is
    // not written here, so a test that checks it needs a fake of its own.
    void yaw(float degrees) {
        neighbours.fake(game::fn::angles_from_vector, [degrees](uint8_t* rdram, recomp_context* ctx) { game::write_f32(rdram, U32(ctx->r5), degrees); });
    }
    // Clears the calls before the shot, which lets a test shoot several times and count each shot
    // by itself.
    uint32_t shoot(vaddr s, uint32_t kind) {
        neighbours.clear_calls();
        return call(game::func_15081E78, s, ray, kind);
    }
    // Zeroes the whole record first, so a distance, joint or zone from an earlier row cannot
    // affect this one. Extra fields must therefore be set after this call. The part number goes
    // into the field named priority.
    void ray_hit(uint8_t kind, vaddr c = 0, uint8_t part = 0) {
        for (uint32_t i = 0; i < rh::size; i += 4) write_u32(ray + i, 0);
        game::store(rdram, ray, rh::kind, kind);
        game::store(rdram, ray, rh::character, c);
        game::store(rdram, ray, rh::priority, part);
    }
};

// The shooter is a player here because the counter lives in the player state. Two misses count as
// 2, and no neighbouring routine is called.
TEST_F(Shots, AShotThatMetNothingOnlyCounts) {
    const vaddr s = player(0);
    ray_hit(rh::nothing);
    EXPECT_EQ(shoot(s, 2), 0u);
    EXPECT_EQ(shoot(s, 2), 0u);
    EXPECT_EQ(game::load(rdram, state_of(s), ps::shots_fired), 2);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(Shots, WorldHitsPlayTheSurfaceEffectOfTheirKind) {
    const vaddr s = character(1);
    ray_hit(rh::world);
    struct Row {
        uint32_t kind, effect;
    };
    // Five kinds have an effect of their own and the others tried here share number 5. Kind 200
    // checks that a number far past the known kinds ends up there too.
    for (const Row& r : {Row{2, 1}, Row{6, 0}, Row{11, 3}, Row{12, 2}, Row{18, 4}, Row{3, 5}, Row{17, 5}, Row{1, 5}, Row{19, 5}, Row{200, 5}}) {
        EXPECT_EQ(shoot(s, r.kind), 1u);
        ASSERT_EQ(calls(game::fn::func_151D3480), 1u) << r.kind;
        const test::DeclaredCall effect = calls_to(game::fn::func_151D3480)[0];
        EXPECT_EQ(effect.u32("kind"), r.effect) << r.kind;
        EXPECT_EQ(effect.address("point"), ray + rh::point) << r.kind;
        EXPECT_EQ(effect.address("direction"), ray + rh::direction) << r.kind;
    }
    // Kinds 9 and 10 spawn something instead of showing a surface effect, and kind 13 further down
    // has an impact routine of its own.
    for (uint32_t kind : {9u, 10u}) {
        EXPECT_EQ(shoot(s, kind), 1u);
        EXPECT_EQ(calls(game::fn::func_151D3480), 0u);
        EXPECT_EQ(calls(game::fn::spawn_kind_at), 1u);
    }
    shoot(s, 13);
    ASSERT_EQ(calls(game::fn::shot_impact_surface), 1u);
    EXPECT_EQ(calls_to(game::fn::shot_impact_surface)[0].address("position"), ray + rh::point);
    EXPECT_EQ(calls_to(game::fn::shot_impact_surface)[0].address("direction"), ray + rh::direction);
    EXPECT_EQ(calls(game::fn::func_151D3480), 0u);
}

// The room changes the value for kind 7 alone: 39 in room 43, but 40 + 7 = 47 in room 12, while
// kind 8 keeps its 48 even in room 43.
TEST_F(Shots, KindSevenInRoom43HitsAsThirtyNineAndKind13BurstsAtTheBody) {
    const vaddr s = character(1);
    struct Row {
        const char* what;
        uint32_t kind;
        int32_t room;
        uint32_t value;
        size_t bursts;
    };
    const Row rows[] = {
        {"kind 7 in room 43", 7, 43, 39, 0},
        {"kind 7 elsewhere", 7, 12, 47, 0},
        {"kind 8 in room 43", 8, 43, 48, 0},
        {"kind 13", 13, 12, 53, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(game::motion_data::current_room, static_cast<uint32_t>(r.room));
        const vaddr t = victim(5);
        ray_hit(rh::body, t);
        EXPECT_EQ(shoot(s, r.kind), 2u);
        ASSERT_EQ(calls(game::fn::char_hit_from_object), 1u);
        // Bit 0x80000 asks the object hit to go through the target's reaction rules instead of
        // straight to the damage step.
        EXPECT_EQ(calls_to(game::fn::char_hit_from_object)[0].u32("flags"), r.value | 0x80000);
        const auto bursts = calls_to(game::fn::shot_impact_burst);
        ASSERT_EQ(bursts.size(), r.bursts);
        if (!bursts.empty()) {
            EXPECT_EQ(bursts[0].address("position"), ray + rh::point);
            EXPECT_EQ(bursts[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
        }
    }
}

// A reacting target is left alone while it lives, but a dead one still shows the effect. The
// result is 2 in all four rows, as it tells what the ray met and not whether it did harm.
TEST_F(Shots, ADeadTargetGetsTheEffectsButNoHit) {
    const vaddr s = character(1);
    struct Row {
        const char* what;
        uint8_t life, cooldown;
        uint32_t result;
        size_t effects, hits;
    };
    for (const Row& r : {Row{"alive", 6, 0, 2, 1, 1}, Row{"dead", 0, 0, 2, 1, 0}, Row{"alive, still reacting", 6, 4, 2, 0, 0},
                         Row{"dead, still reacting", 0, 4, 2, 1, 0}}) {
        SCOPED_TRACE(r.what);
        const vaddr t = victim(5);
        game::store(rdram, t, cr::life, r.life);
        game::store(rdram, t, cr::hit_immunity, r.cooldown);
        ray_hit(rh::body, t);
        EXPECT_EQ(shoot(s, 3), r.result);
        EXPECT_EQ(calls(game::fn::func_15137610), r.effects);
        if (r.effects != 0) {
            const test::DeclaredCall e = calls_to(game::fn::func_15137610)[0];
            EXPECT_EQ((std::vector<uint32_t>{e.address("character"), e.address("from"), e.address("to"), e.address("direction")}),
                      (std::vector<uint32_t>{t, ray + rh::point, ray + rh::exit_point, ray + rh::direction}))
                << "the target's effect from the hit point to the exit point";
        }
        EXPECT_EQ(calls(game::fn::char_hit_from_object), r.hits);
        if (r.hits != 0) {
            const test::DeclaredCall h = calls_to(game::fn::char_hit_from_object)[0];
            EXPECT_EQ(h.u32("flags"), (40u + 3) | 0x80000);
            // The angle is measured from 90 degrees: 180 - 90 = 90, a quarter of 65536.
            EXPECT_EQ(h.u32("yaw"), 0x4000u) << "a yaw of 180 degrees";
            EXPECT_EQ(h.u32("owner"), 1u);
        }
    }
}

// A shot on part 10 is a heavy hit. Kinds 2 and 5 cut the life to 1, kind 11 leaves it, and kind 5
// also knocks pieces off. The player state remembers that, so the next such hit on the same player
// passes as a light one.
TEST_F(Shots, HeavyHitsKnockPiecesOffOnce) {
    const vaddr s = character(1);
    struct Row {
        const char* what;
        uint32_t kind;
        uint8_t heavy_before;
        bool drops, sound263;
        uint8_t life_after;
        uint32_t value;
    };
    const Row rows[] = {
        {"kind 2", 2, 0, false, true, 1, 32},
        {"kind 11 keeps the health", 11, 0, false, true, 6, 32},
        {"kind 5 knocks pieces off", 5, 0, true, false, 1, 32},
        {"a second heavy hit is light", 5, 1, false, false, 6, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr t = player(5, {40, 0, 0});
        // Stands for a heavy hit taken earlier. It is what makes the last row differ from the one
        // before.
        game::store(rdram, state_of(t), ps::heavy_hit, r.heavy_before);
        ray_hit(rh::zone_hit, t, 10);
        game::store(rdram, ray, rh::joint, uint16_t{7});
        EXPECT_EQ(shoot(s, r.kind), 2u);
        // Kind 2 has just brought the life down to 1, and the test below pins set 42 at that life
        // but nothing at 2.
        if (r.kind == 2) {
            // The shot's mark on the joint it met, placed as the hit leaves it.
            ASSERT_EQ(calls(game::fn::char_attach_to_joint), 1u);
            const test::DeclaredCall mark = calls_to(game::fn::char_attach_to_joint)[0];
            EXPECT_EQ(mark.address("target"), t);
            EXPECT_EQ(mark.words({"set", "joint", "keep_matrix", "zero_offset"}), (std::vector<uint32_t>{42, 7, 1, 0}));
        }
        EXPECT_EQ(calls(game::fn::char_drop_items), r.drops ? 1u : 0u);
        EXPECT_EQ(calls(game::fn::func_15138C80), r.drops ? 1u : 0u);
        const auto sounds = calls_to(game::fn::char_effect_sound);
        EXPECT_EQ(!sounds.empty() && sounds[0].u32("id") == 263, r.sound263);
        EXPECT_EQ(game::load(rdram, t, cr::life), r.life_after);
        // Kinds 2 and 11 leave the mark at 0: it is set when pieces come off and then stays set.
        EXPECT_EQ(game::load(rdram, state_of(t), ps::heavy_hit), r.drops || r.heavy_before ? 1 : 0);
        ASSERT_EQ(calls(game::fn::char_hit_from_object), 1u);
        EXPECT_EQ(calls_to(game::fn::char_hit_from_object)[0].u32("flags"), r.value | 0x80000);
    }
}

// When the target has 1 life or none left, some kinds pin a set to the joint that was struck. The
// set depends on the kind, and kind 3 has none.
TEST_F(Shots, AWeakTargetGetsTheShotsSetPinnedToTheStruckJoint) {
    const vaddr s = character(1);
    neighbours.fake(game::fn::angles_from_vector, [](uint8_t* rdram, recomp_context* ctx) {
        game::write_f32(rdram, U32(ctx->r5), 30.0f);
        game::write_f32(rdram, U32(ctx->r6), -12.0f);
    });
    struct Row {
        uint32_t kind;
        uint8_t life;
        uint32_t set;  // 0: nothing pinned
    };
    // The last row repeats kind 2 with life 2, where nothing may be pinned, so the limit lies
    // between 1 and 2.
    for (const Row& r : {Row{2, 1, 42}, Row{11, 1, 109}, Row{12, 0, 107}, Row{18, 1, 34}, Row{3, 1, 0}, Row{2, 2, 0}}) {
        SCOPED_TRACE(r.kind);
        const vaddr t = victim(5);
        game::store(rdram, t, cr::life, r.life);
        game::store(rdram, t, cr::scale_x, 1.25f);
        game::store(rdram, t, cr::scale_y, 0.75f);
        ray_hit(rh::zone_hit, t, 3);
        game::write_vec3(rdram, ray + rh::point, {4, 5, 6});
        game::store(rdram, ray, rh::joint, 7);
        Vec3 at{};
        // The lean starts at 1 so that the 0 expected below has to come from the template.
        float facing = 0, pitch = 0, lean = 1, sx = 0, sy = 0;
        // The template has the layout of a character record. It is copied out while the call runs,
        // when its contents are known to be valid.
        neighbours.fake(game::fn::char_attach_to_joint, [&](uint8_t* rdram, recomp_context* ctx) {
            const vaddr tmpl = U32(ctx->r4);
            at = game::read_vec3(rdram, tmpl + cr::pos);
            facing = game::load(rdram, tmpl, cr::facing);
            pitch = game::load(rdram, tmpl, cr::pitch);
            lean = game::load(rdram, tmpl, cr::lean_angle);
            sx = game::load(rdram, tmpl, cr::scale_x);
            sy = game::load(rdram, tmpl, cr::scale_y);
        });
        shoot(s, r.kind);
        const auto pinned = calls_to(game::fn::char_attach_to_joint);
        ASSERT_EQ(pinned.size(), r.set != 0 ? 1u : 0u);
        if (r.set == 0) continue;
        EXPECT_EQ(pinned[0].address("target"), t);
        EXPECT_EQ(pinned[0].u32("set"), r.set);
        EXPECT_EQ(pinned[0].u32("joint"), 7u);
        EXPECT_EQ(pinned[0].u32("keep_matrix"), 1u);
        EXPECT_EQ(pinned[0].u32("zero_offset"), 0u);
        EXPECT_EQ(at.x, 4.0f);
        EXPECT_EQ(at.y, 5.0f);
        EXPECT_EQ(at.z, 6.0f);
        // The shot's yaw of 30 plus half a turn, so that the set looks back to where the shot came
        // from.
        EXPECT_EQ(facing, 210.0f) << "facing back along the shot";
        EXPECT_EQ(pitch, -12.0f);
        EXPECT_EQ(lean, 0.0f);
        EXPECT_EQ(sx, 1.25f);
        EXPECT_EQ(sy, 0.75f);
    }
}

// Type 159 hit on part 10 from far off hands over item 10 and is spared the heavy hit. The
// distance must be more than 1000, and multiplayer switches the gift off.
TEST_F(Shots, AFarPartTenShotOnAGiftTypeGivesItsItemInsteadOfAHeavyHit) {
    const vaddr s = character(1);
    struct Row {
        const char* what;
        uint8_t type;
        float distance;
        bool multiplayer;
        bool heavy;
        uint32_t gift_flag;  // 2: char_give_item not called
    };
    const Row rows[] = {
        {"159 far away", 159, 1500.0f, false, false, 1},
        {"160 at exactly 1000", 160, 1000.0f, false, true, 0},
        {"159 far away in multiplayer", 159, 1500.0f, true, true, 0},
        {"another type far away", 20, 1500.0f, false, true, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(game::motion_data::multiplayer_active, r.multiplayer);
        const vaddr t = victim(5);
        game::store(rdram, t, cr::type, r.type);
        ray_hit(rh::zone_hit, t, 10);
        game::store(rdram, ray, rh::distance, r.distance);
        shoot(s, 5);
        EXPECT_EQ(calls(game::fn::char_drop_items), r.heavy ? 1u : 0u);
        const auto given = calls_to(game::fn::char_give_item);
        // The first row is the one that goes on to the item checks below, as the other three end
        // in a heavy hit.
        if (r.heavy || r.gift_flag == 2) {
            EXPECT_TRUE(given.empty()) << "a heavy hit gives nothing";
            continue;
        }
        ASSERT_EQ(given.size(), 1u);
        EXPECT_EQ(given[0].u32("item"), 10u);
        EXPECT_EQ(given[0].u32("flag"), r.gift_flag);
    }
}

// An angle below zero is not wrapped but delivered as 0xFFFF. At 89 degrees the difference is -1,
// which would wrap to 0xFF4A, and at 0 degrees it is -90, which would wrap to 0xC000.
TEST_F(Shots, ANegativeAngleDeliversFFFF) {
    const vaddr s = character(1);
    struct Row {
        float yaw;
        uint32_t angle;
    };
    // 90 degrees gives exactly 0 and is still valid, and 270 gives 180 degrees or 0x8000.
    for (const Row& r : {Row{90.0f, 0}, Row{89.0f, 0xFFFF}, Row{0.0f, 0xFFFF}, Row{270.0f, 0x8000}}) {
        yaw(r.yaw);
        const vaddr t = victim(5);
        ray_hit(rh::body, t);
        shoot(s, 3);
        EXPECT_EQ(calls_to(game::fn::char_hit_from_object).at(0).u32("yaw"), r.angle) << r.yaw;
    }
}

// Kinds 5, 9 and 10 run their spawn routine on whatever they meet: on the
// world routine 2 after the empty hook has the point and the shooter's
// target byte, on a character routine 3, before the test that leaves a
// reacting or busy target untouched.
TEST_F(Shots, KindsFiveNineAndTenSpawnByWhatTheyMet) {
    const vaddr s = character(1);
    game::store(rdram, s, cr::target, 7);
    // Any room but 14 will do, since a kind 5 shot there brings in a further test.
    write_u32(md::current_room, 12);
    neighbours.fake(game::fn::empty_shot_hook);
    struct Row {
        const char* what;
        uint32_t kind;
        uint8_t hit_class, cooldown, busy;
        uint32_t spawn;  // 0: no spawn
        size_t effects, hits;
        uint32_t result;
    };
    // The spawn follows the shot's kind and what it met, even when the target is then left alone:
    // rows five and six spawn, but show no effect and deal no hit.
    const Row rows[] = {
        {"kind 9 on the world", 9, rh::world, 0, 0, 2, 0, 0, 1},
        {"kind 10 on the world", 10, rh::world, 0, 0, 2, 0, 0, 1},
        {"kind 5 on a body", 5, rh::body, 0, 0, 3, 1, 1, 2},
        {"kind 9 on a part", 9, rh::zone_hit, 0, 0, 3, 1, 1, 2},
        {"kind 10 on a busy target", 10, rh::body, 0, 4, 3, 0, 0, 2},
        {"kind 5 on a reacting target", 5, rh::body, 4, 0, 3, 0, 0, 2},
        {"kind 3 on a busy target", 3, rh::body, 0, 4, 0, 0, 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr t = victim(5);
        game::store(rdram, t, cr::life, 6);
        game::store(rdram, t, cr::hit_immunity, r.cooldown);
        game::store(rdram, t, cr::action_hold, r.busy);
        ray_hit(r.hit_class, r.hit_class == rh::world ? 0 : t, 3);
        game::write_vec3(rdram, ray + rh::point, {10.5f, 20.25f, -30.75f});
        EXPECT_EQ(shoot(s, r.kind), r.result);
        const auto spawns = calls_to(game::fn::spawn_kind_at);
        ASSERT_EQ(spawns.size(), r.spawn != 0 ? 1u : 0u);
        if (r.spawn != 0) {
            EXPECT_EQ(spawns[0].address("object"), s);
            EXPECT_EQ(spawns[0].u32("kind"), r.spawn);
            EXPECT_EQ(spawns[0].address("block"), 0u);
        }
        EXPECT_EQ(calls(game::fn::func_15137610), r.effects);
        EXPECT_EQ(calls(game::fn::char_hit_from_object), r.hits);
        // The hook runs on world hits and not on characters, and it takes the point as three
        // separate floats.
        const auto hooks = calls_to(game::fn::empty_shot_hook);
        ASSERT_EQ(hooks.size(), r.hit_class == rh::world ? 1u : 0u);
        if (!hooks.empty()) {
            EXPECT_EQ((std::vector<float>{hooks[0].f32("x"), hooks[0].f32("y"), hooks[0].f32("z")}),
                      (std::vector<float>{10.5f, 20.25f, -30.75f}));
            EXPECT_EQ(hooks[0].u32("slot"), 7u) << "the shooter's target byte";
        }
    }
}

TEST_F(Shots, AType148BodyShowsItsOwnBurstAndKind5InRoom14TestsTheTargets) {
    const vaddr s = character(1);
    // Type 147 is the counterpart: the same shot gives the ordinary hit effect and no burst. Both
    // types still take the hit itself.
    for (const uint8_t type : {148, 147}) {
        SCOPED_TRACE(int{type});
        const vaddr t = victim(5);
        game::store(rdram, t, cr::type, type);
        ray_hit(rh::body, t);
        EXPECT_EQ(shoot(s, 3), 2u);
        EXPECT_EQ(calls(game::fn::func_15137610), type == 148 ? 0u : 1u) << "its own burst instead of the hit effect";
        const auto bursts = calls_to(game::fn::char_lit_piece_burst);
        ASSERT_EQ(bursts.size(), type == 148 ? 1u : 0u);
        if (type == 148) {
            EXPECT_EQ(bursts[0].address("position"), ray + rh::point);
            EXPECT_EQ(bursts[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
            const auto flashes = calls_to(game::fn::shot_impact_flash);
            ASSERT_EQ(flashes.size(), 1u);
            EXPECT_EQ(flashes[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 1}));
        }
        EXPECT_EQ(calls(game::fn::char_hit_from_object), 1u);
    }
    // A kind 5 shot on the world of room 14 tests the room's targets along 5 either side of the point.
    std::vector<float> segment;
    // Reads the two ends of the segment during the call and appends them, so the vector holds six
    // numbers after one test and none if the routine was not called.
    neighbours.fake(game::fn::entity_shot_test, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall k = neighbours.last(game::fn::entity_shot_test);
        for (const char* end : {"start", "end"}) {
            const game::Vec3 e = game::read_vec3(rd, k.address(end));
            segment.insert(segment.end(), {e.x, e.y, e.z});
        }
    });
    for (const uint32_t room : {14u, 15u}) {
        SCOPED_TRACE(room);
        segment.clear();
        write_u32(md::current_room, room);
        ray_hit(rh::world);
        game::write_vec3(rdram, ray + rh::point, {10.0f, 20.0f, 30.0f});
        game::write_vec3(rdram, ray + rh::direction, {1.0f, 2.0f, -1.0f});
        EXPECT_EQ(shoot(s, 5), 1u);
        // Point plus and minus 5 times the direction: (10 + 5, 20 + 10, 30 - 5) is the start and
        // (5, 10, 35) the end.
        EXPECT_EQ(segment, room == 14 ? (std::vector<float>{15, 30, 25, 5, 10, 35}) : std::vector<float>{});
        EXPECT_EQ(calls(game::fn::spawn_kind_at), 1u) << "then as kinds 9 and 10";
        EXPECT_EQ(calls(game::fn::func_151D3480), 0u);
    }
}

// The cry needs type 128, zone 0 and a point more than 5.5 above the zone's centre. A heavy hit
// without it still drops pieces, as the count in each row shows.
TEST_F(Shots, AHeavyHitHighOnAType128HeadCriesOut) {
    const vaddr s = character(1);
    // Fixes the draw at 13, whose low three bits are 5, so the sound is 739 + 5 = 744.
    neighbours.fake(game::fn::rand_u32, 13u);
    struct Row {
        const char* what;
        uint8_t type, zone;
        float point_y;
        uint32_t cry;  // 0: none
    };
    const Row rows[] = {
        {"above the head's centre", 128, 0, 25.6f, 744},
        {"at 5.5 above it", 128, 0, 25.5f, 0},
        {"another zone", 128, 1, 25.6f, 0},
        {"another type", 127, 0, 25.6f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr t = victim(5);
        game::store(rdram, t, cr::type, r.type);
        ray_hit(rh::zone_hit, t, 10);
        game::store(rdram, ray, rh::zone, r.zone);
        game::store(rdram, ray, rh::point[1], r.point_y);
        // With the centre at 20, a point at 25.6 lies 5.6 above it and one at 25.5 exactly on the
        // limit, which does not count.
        game::store(rdram, ray, rh::zone_centre[1], 20.0f);
        EXPECT_EQ(shoot(s, 5), 2u);
        EXPECT_EQ(calls(game::fn::char_drop_items), 1u);
        const auto cries = calls_to(game::fn::char_sound_once);
        ASSERT_EQ(cries.size(), r.cry != 0 ? 1u : 0u);
        if (r.cry != 0) {
            EXPECT_EQ(cries[0].u32("id"), r.cry) << "739 and the draw's low three bits";
            EXPECT_EQ(cries[0].address("character"), t);
        }
    }
}

// Dropping items switches zones off by setting bits in the mask. Which bits depends on the class
// first and then on the type: the player of type 90 gets the player's bits, not those of type 90.
TEST_F(Attacks, DroppedItemsByClassAndType) {
    struct Row {
        const char* what;
        uint32_t cls;
        uint8_t type;
        uint32_t mask_after;
        bool detaches;
    };
    const Row rows[] = {
        {"a player", 1, 90, 0xF003, true},
        {"type 90", 2, 90, 0xFFB, false},
        {"type 116", 2, 116, 0xFFB, false},
        {"type 122", 2, 122, 0xFFB, false},
        {"type 159", 2, 159, 0xF003, false},
        {"type 160", 2, 160, 0xF003, false},
        {"another type", 2, 91, 0x3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(5, r.type, {0, 0, 0}, r.cls);
        // Two bits are set beforehand and must remain: 0x3 with 0xFF8 gives 0xFFB, and with 0xF000
        // gives 0xF003.
        game::store(rdram, c, cr::zone_off_mask, 0x3u);
        call(game::char_drop_items, c);
        EXPECT_EQ(game::load(rdram, c, cr::zone_off_mask), r.mask_after);
        std::vector<uint32_t> sets;
        for (const test::DeclaredCall& d : calls_to(game::fn::char_detach)) {
            EXPECT_EQ(d.address("character"), c);
            sets.push_back(d.u32("set"));
        }
        // Just the player loses attached sets, and each of the two is detached twice, in this
        // order.
        EXPECT_EQ(sets, r.detaches ? (std::vector<uint32_t>{68, 35, 68, 35}) : std::vector<uint32_t>{});
    }
}


} // namespace

namespace {

// Prepares characters that the target search may pick. The search returns the slot of the one
// found, or 0xFF for nobody.
class TargetSearch : public Attacks {
protected:
    static constexpr vaddr yaw_out = data_area + 0x70000;
    // Flag 0x40 makes a character eligible as a target, and hold decides whether it counts as
    // busy. The candidates stand along x, so their heading from a seeker at the origin is 0 or
    // half a turn.
    vaddr candidate(uint32_t slot, float x, uint8_t hold) {
        const vaddr o = character(slot, 10, {x, 0, 0});
        game::store(rdram, o, cr::flags, 0x40);
        game::store(rdram, o, cr::action_hold, hold);
        return o;
    }
    // Looks at expected elevation 0 with a half width of 64 byte angles, a quarter turn to each
    // side. The exclusion byte 0xFE also chooses the long reach, so target_reach_long must be
    // written first.
    uint32_t search(vaddr seeker) { return call(game::char_find_target, seeker, yaw_out, 0u, 0xFEu, 64u); }
};

// An idle candidate wins over a busy one, even from further away. Between two idle ones the nearer
// is taken.
TEST_F(TargetSearch, AFartherIdleCandidateReplacesABusyOne) {
    write_f32(ad::target_reach_long, 1e8f);
    struct Row {
        const char* what;
        float near_x, far_x;
        uint8_t near_hold, far_hold;
        uint32_t found;
    };
    const Row rows[] = {
        {"the nearer of two idle ones", 100, 200, 0, 0, 3},
        {"an idle one beyond a busy one", 100, 200, 0xFE, 0, 7},
        {"never a busy one beyond an idle one", 100, 200, 0, 0xFE, 3},
        {"nobody in the window", -100, -200, 0, 0, 0xFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr seeker = character(1);
        candidate(3, r.near_x, r.near_hold);
        candidate(7, r.far_x, r.far_hold);
        // A value no heading here produces, which shows that the output stays untouched when
        // nobody is found.
        write_u16(yaw_out, 0xABCD);
        EXPECT_EQ(search(seeker), r.found);
        EXPECT_EQ(read_u16(yaw_out), r.found == 0xFF ? 0xABCD : 0);
    }
}

// The sight test runs from 80 above the seeker along the line to the
// candidate as it is; a wall rejects the candidate when its squared distance
// is below the candidate's.
TEST_F(TargetSearch, AWallNearerThanTheCandidateHidesIt) {
    write_f32(ad::target_reach_long, 1e8f);
    float wall_at = 0.0f;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* rdram, recomp_context* ctx) {
        game::write_f32(rdram, neighbours.last(game::fn::col_segment_test).address("out_distance"), wall_at);
        ctx->r2 = wall_at != 0.0f ? 1 : 0;
    });
    // The candidate is 134.5 from the seeker (squared 18099.25).
    const struct {
        // The true distance is about 134.53, so walls at 134 and 135 lie on either side of it. The
        // row with 0 makes the fake report no wall.
        const char* what;
        float wall;
        uint32_t found;
    } rows[] = {{"nothing in the way", 0.0f, 3}, {"a wall short of it", 134.0f, 0xFF}, {"a wall beyond it", 135.0f, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        wall_at = r.wall;
        const vaddr seeker = character(1, 10, {-20, 15, 9});
        const vaddr o = character(3, 10, {100, -12, -45.5f});
        game::store(rdram, o, cr::flags, 0x40);
        write_u16(yaw_out, 0xABCD);
        EXPECT_EQ(search(seeker), r.found);
        // The yaw handed back is the heading from the seeker to the one found.
        const uint16_t heading = game::fn::yaw16_from_delta(rdram, &ctx, 120.0f, 54.5f);
        EXPECT_EQ(read_u16(yaw_out), r.found == 3 ? heading : 0xABCD);
        const auto tests = calls_to(game::fn::col_segment_test);
        ASSERT_EQ(tests.size(), 1u);
        // The line starts at 15 + 80 = 95, but its dy below is -12 - 15 = -27, taken from the
        // seeker's own height and not from the raised start.
        EXPECT_EQ((std::vector{tests[0].f32("x"), tests[0].f32("y"), tests[0].f32("z")}), (std::vector<float>{-20, 95, 9}));
        EXPECT_EQ((std::vector{tests[0].f32("dx"), tests[0].f32("dy"), tests[0].f32("dz")}),
                  (std::vector<float>{120, -27, -54.5f}));
    }
}

// The candidate's heading seen from the seeker must lie within the window's
// half width below to one byte angle short of it above the seeker's facing,
// and its elevation (29 byte angles up for one 90 above at 100 across, 29
// down for one 90 below) within 16 below to 15 above the expected one.
TEST_F(TargetSearch, TheCandidateMustLieInTheHeadingAndElevationWindows) {
    write_f32(ad::target_reach_long, 1e8f);
    // Straight along +x: heading 0, the facings around it.
    const struct {
        const char* what;
        uint16_t facing;
        uint32_t found;
    } headings[] = {
        {"20 to the right of the facing", 20 * 256, 3},
        {"just past 20 to the right", 20 * 256 + 1, 0xFF},
        {"19 to the left", 65536 - 19 * 256, 3},
        {"20 to the left", 65536 - 20 * 256, 0xFF},
    };
    // The candidate stays at heading 0 and the seeker turns instead. A facing of 20 x 256 puts it
    // on the lower edge, which is included, while the same angle on the other side is already out.
    for (const auto& r : headings) {
        SCOPED_TRACE(r.what);
        const vaddr seeker = character(1, 10, {-20, 15, 9});
        game::store(rdram, seeker, cr::yaw, r.facing);
        const vaddr o = character(3, 10, {110, 15, 9});
        game::store(rdram, o, cr::flags, 0x40);
        EXPECT_EQ(call(game::char_find_target, seeker, yaw_out, 0u, 0xFEu, 20u), r.found);
    }
    const struct {
        const char* what;
        float height;
        uint32_t expected;
        uint32_t found;
    } elevations[] = {
        {"above, 15 over the expected", 90, 14, 3},  {"above, 16 over", 90, 13, 0xFF},
        {"above, 16 under the expected", 90, 45, 3}, {"above, 17 under", 90, 46, 0xFF},
        {"below, not up", -90, 14, 0xFF},            {"below, looked for below", -90, 0xE3, 3},
    };
    // The elevation is 29, so an expected 14 is 15 under it and accepted, 13 is 16 under it and
    // refused, 45 is 16 over it and accepted, and 46 is refused. For a target below, -29 is the
    // byte 0xE3.
    for (const auto& r : elevations) {
        SCOPED_TRACE(r.what);
        const vaddr seeker = character(1, 10, {-20, 15, 9});
        // The candidate is 60 away along x and -80 along z, which makes 100 across. Its heading is
        // about 53 degrees or 38 byte angles off, within the half width of 64.
        const vaddr o = character(3, 10, {40, 15 + r.height, -71});
        game::store(rdram, o, cr::flags, 0x40);
        EXPECT_EQ(call(game::char_find_target, seeker, yaw_out, r.expected, 0xFEu, 64u), r.found);
    }
}

// Both reaches are squared distances. The candidate at 200 gives 40000, beyond the normal 22500
// but within the long reach.
TEST_F(TargetSearch, OnlyTheExclusionByteFEReachesFar) {
    write_f32(ad::target_reach, 150.0f * 150.0f);
    write_f32(ad::target_reach_long, 1e8f);
    for (const uint32_t excluded : {0xFEu, 0xFFu}) {
        SCOPED_TRACE(excluded);
        const vaddr seeker = character(1);
        candidate(3, 200, 0);
        EXPECT_EQ(call(game::char_find_target, seeker, yaw_out, 0u, excluded, 64u), excluded == 0xFE ? 3u : 0xFFu);
    }
}

// The low bits of the flags are the attack number, here 3, and the high bits say when to refuse:
// 0x20000 while cooling down, 0x40000 while busy. Bit 0x100000 allows a dead target, and 0x80000
// goes through the apply step instead of direct damage.
TEST_F(Attacks, ObjectHitsAreRefusedByTheirFlagsAndGoThroughTheScratchAttacker) {
    neighbours.fake(game::fn::char_take_damage);
    struct Row {
        const char* what;
        uint32_t flags;
        uint8_t cooldown, hold, life, scene;
        uint32_t result;
        size_t damage, applied;
    };
    const Row rows[] = {
        {"direct damage", 0x03, 0, 0, 6, 0, 1u << 5, 1, 0},
        {"during a scene", 0x03, 0, 0, 6, 1, 0, 0, 0},
        {"cooling down, refused", 0x20003, 4, 0, 6, 0, 0, 0, 0},
        {"cooling down, allowed", 0x03, 4, 0, 6, 0, 1u << 5, 1, 0},
        {"busy, refused", 0x40003, 0, 1, 6, 0, 0, 0, 0},
        {"dead", 0x03, 0, 0, 0, 0, 0, 0, 0},
        {"dead, allowed", 0x100003, 0, 0, 0, 0, 1u << 5, 1, 0},
        {"resolved by kind", 0x80003, 0, 0, 6, 0, 1u << 5, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr t = victim(5);
        game::store(rdram, t, cr::hit_immunity, r.cooldown);
        game::store(rdram, t, cr::action_hold, r.hold);
        game::store(rdram, t, cr::life, r.life);
        write_u8(ad::cutscene_flag, r.scene);
        // For direct damage the bit for slot 5 is set by the routine itself, as the damage step is
        // a fake that is given no result. For the row resolved by kind it comes from the fixture's
        // fake of the apply step.
        EXPECT_EQ(call(game::char_hit_from_object, t, r.flags, 0x1234u, 8u), r.result);
        EXPECT_EQ(calls(game::fn::char_take_damage), r.damage);
        EXPECT_EQ(calls(game::fn::char_apply_attack), r.applied);
        if (r.damage != 0) {
            const test::DeclaredCall d = calls_to(game::fn::char_take_damage)[0];
            EXPECT_EQ(d.address("attacker"), game::character_data::scratch_record);
            EXPECT_EQ(d.address("table"), ad::default_attacks);
            EXPECT_EQ(d.address("reactions"), ad::default_attacks);
            EXPECT_EQ(d.u32("record"), 3u);
            EXPECT_EQ(d.u32("mask"), 7u) << "object hits mask damage with 7";
            // The owner argument is slot 8 and is stored plus 1, in the field where an attacker
            // keeps its owner.
            EXPECT_EQ(game::load(rdram, game::character_data::scratch_record, cr::target), 9);
            EXPECT_EQ(game::load(rdram, game::character_data::scratch_record, cr::heading), 0x1234);
        }
        if (r.applied != 0) {
            const test::DeclaredCall hit = calls_to(game::fn::char_apply_attack)[0];
            EXPECT_EQ(hit.address("attacker"), game::character_data::scratch_record);
            EXPECT_EQ(hit.address("target"), t);
            EXPECT_EQ(hit.words({"number", "slot_plus_1", "mask", "damage_mask"}), (std::vector<uint32_t>{3, 6, 0, 7}));
        }
    }
}

// The scratch attacker moves and faces along the hit's direction and takes
// the owner's slot + 1, none for -1; bit 16 hands over the current
// character's attack table, both as attack and as reaction table.
TEST_F(Attacks, AnObjectHitsScratchAttackerTakesItsOwnerDirectionAndTable) {
    neighbours.fake(game::fn::char_take_damage);
    const vaddr anims = data_area + 0x60010, own = data_area + 0x61000;
    // The current character has type 20 and the victim type 10, so the table with a pointer of its
    // own can be reached just through the current character.
    const vaddr current = character(2, 20);
    write_u32(game::character_data::char_anim_tables + 4 * 20, anims);
    write_u32(anims - 12, own);
    write_u32(game::character_data::current_character, current);
    struct Row {
        const char* what;
        uint32_t flags, owner;
        uint8_t owner_after;
        vaddr table;
    };
    // An owner of 0xFFFFFFFF plus 1 gives 0, which reads as no owner.
    const Row rows[] = {
        {"an owner's hit", 0x03, 8, 9, ad::default_attacks},
        {"nobody's hit", 0x03, 0xFFFFFFFF, 0, ad::default_attacks},
        {"with the current character's table", 0x10003, 8, 9, own},
    };
    const vaddr x = game::character_data::scratch_record;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Fills the scratch record with values that differ from all the expected ones, as it is
        // shared and would otherwise still hold the row before.
        game::store(rdram, x, cr::target, uint8_t{0x55});
        game::store(rdram, x, cr::heading, uint16_t{0x1111});
        game::store(rdram, x, cr::yaw, uint16_t{0x2222});
        const vaddr t = victim(5);
        EXPECT_EQ(call(game::char_hit_from_object, t, r.flags, 0x1234u, r.owner), 1u << 5);
        EXPECT_EQ(game::load(rdram, x, cr::target), r.owner_after);
        EXPECT_EQ(game::load(rdram, x, cr::heading), 0x1234);
        EXPECT_EQ(game::load(rdram, x, cr::yaw), 0x1234);
        const test::DeclaredCall d = calls_to(game::fn::char_take_damage).at(0);
        EXPECT_EQ(d.address("table"), r.table);
        EXPECT_EQ(d.address("reactions"), r.table);
    }
}

// Each part has one set of bits to set and one to clear, and the order decides about a bit that is
// in both: it ends up clear.
TEST_F(Attacks, BodyPartsSetTheirBitsBeforeClearingThem) {
    struct Row {
        uint32_t part;
        uint32_t flags94, flags9c, held;
    };
    // From the starting 0x410, part 4 gains 0x80 and loses 0x400, which gives 0x90, and part 8
    // just gains 0x40. Part 3 is not handled, so all three fields keep their values, including the
    // 99 in held.
    for (const Row& r : {Row{4, 0x90, 0x1, 8}, Row{6, 0x0E, 0x00EE0001, 4}, Row{8, 0x450, 0xF01, 2}, Row{9, 0x430, 0x79, 1},
                         Row{3, 0x410, 0x1, 99}}) {
        const vaddr c = character(4);
        game::store(rdram, c, cr::part_flags, 0x410);
        game::store(rdram, c, cr::zone_off_mask, 1);
        game::store(rdram, c, cr::held, 99);
        call(game::func_1507DF10, c, r.part);
        EXPECT_EQ(game::load(rdram, c, cr::part_flags), r.flags94) << r.part;
        EXPECT_EQ(game::load(rdram, c, cr::zone_off_mask), r.flags9c) << r.part;
        EXPECT_EQ(game::load(rdram, c, cr::held), r.held) << r.part;
    }
}

} // namespace
