// Footsteps on the behaviour console: the residue markers are real handler
// objects on the real heap and attachment lists, the joints and generator
// real (scripted where a case needs exact values); the floor search, the
// decal, debris, ring and lit-burst services are fakes keeping the records
// the routines built. Also the character behaviour's step forwarder running
// the real reactions.
#include <map>
#include <optional>

#include "death_effect_fixture.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/block1/foot_dust.h"
#include "game/behaviours/block1/footstep_probes.h"
#include "game/behaviours/block2/floor_splat_death.h"
#include "game/behaviours/common/footsteps.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/script_commands.h"

namespace {

namespace fa = game::footstep_at;
namespace fs = game::footstep_data;
using game::vaddr;

// These addresses carry no routine of their own. SetUp registers a fake at each one, and a test
// writes the address into a game table so that the real dispatcher calls the fake through its
// usual indirect call.
constexpr vaddr picker = 0x15FF0000, reaction_fake = 0x15FF0100, set_routine = 0x15FF0200;
constexpr uint32_t surface_word = 0x00ABCD0Au;  // surface kind 10

// Gives each test a character of type 2 with real joints, a floor at 1000 and recording fakes for
// the services around the step code. Tests steer it through pick_ and floor_ and read back
// picked_, reactions_, probes_ and the captured records.
class FootstepFixture : public test::DeathEffectFixture {
protected:
    void SetUp() override {
        DeathEffectFixture::SetUp();
        start_handler_objects();
        // The number pair is the argument that points at a record and how many bytes to copy from
        // it. The copy is needed because the routines build their records in memory that may be
        // reused once the call returns. Tests that want another size or answer capture the same
        // routine again.
        for (vaddr a : {game::fn::decal_on_surface.address, game::fn::lit_pair_burst_random.address, game::fn::effect_from_template_std.address}) {
            capture_at(a, 0, 0x70);
        }
        // The debris record is the second argument, hence index 1. The first argument points at a
        // separate block of angle ranges, which DebrisBurstDescriptor captures on its own with
        // index 0.
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        capture(game::fn::splat_on_surface, 0, 0);
        capture(game::fn::sprite_burst_random, 0, 0);
        // The last value is the answer handed back. RoomSplashByStrengthAndCoin expects this 9 as
        // both the debris kind and the kind of the surface mark.
        capture(game::fn::room_effect_variant, 0, 0, 9);
        capture(game::fn::floor_contact_from_object, 0, 0);
        capture(game::fn::ring_spawn_callback, 0, 0);
        // The floor: found when its height lies between the probe and the
        // lowest height asked for; the contact gets the height, a triangle
        // pattern and the surface word.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            const vaddr probe = received.address("point"), contact = received.address("contact");
            // Recorded before the floor is judged, so a refused search leaves an entry too and an
            // empty probes_ proves that no search was made.
            probes_.push_back({game::read_f32(r, probe + 4), received.f32("limit")});
            c->r2 = 0;
            // Both ends of the window count as inside. With a probe at 1029 and a limit of 969,
            // floors at 1029 and 969 are found, while 968 is not and leaves the contact unwritten.
            if (!floor_ || *floor_ > game::read_f32(r, probe + 4) || *floor_ < received.f32("limit")) return;
            game::write_f32(r, contact, *floor_);
            // The nine halfwords are 1 to 9, so a test can tell that a pointer leads to the
            // contact's triangle by reading 1 from its first halfword.
            for (uint32_t i = 0; i < 9; i++) game::write_u16(r, contact + 4 + 2 * i, static_cast<uint16_t>(i + 1));
            game::write_u32(r, contact + 0x18, surface_word);
            game::write_u8(r, contact + 0x1C, 1);
            c->r2 = 1;
        });
        // The first argument is the surface class. The answer is sign-extended into the register,
        // so a pick_ of -1 reaches the caller as a true -1, meaning no reaction.
        neighbours.fake(picker, [this](uint8_t*, recomp_context* c) {
            picked_.push_back(U32(c->r4));
            c->r2 = static_cast<gpr>(pick_);
        });
        // A reaction is called with the character, the foot and the strength; the last two are
        // kept. Strength is read as signed.
        neighbours.fake(reaction_fake, [this](uint8_t*, recomp_context* c) {
            reactions_.push_back({U32(c->r5), S32(c->r6)});
        });
        // Prints that ask a set routine for their sprite should carry this 33 in byte 6 of the
        // decal record.
        neighbours.fake(set_routine, [](uint8_t*, recomp_context* c) { c->r2 = 33; });
        // Type 2 falls in step class 0, so writing the first entry of step_reaction_pickers is
        // enough to put a picker in this character's path.
        c_ = make_character(2);
        write_u32(c_ + 0x184, surface_word);
        // This is the facing that the decal angle is worked out from: a turn factor of 1.5 gives
        // 135 and a factor of 2 gives 180.
        write_f32(c_ + 0x40, 90.0f);
        // Foot joint 19 stands at (19, 1019, -19): a floor at 1000 lies 19 below.
        floor_ = 1000.0f;
        // The first factor scales the size of the print and the second its turn. At 0.5, a
        // strength of 120 multiplies the random base size by 60.
        write_f32(fs::print_scales, 0.5f);
        write_f32(fs::print_scales + 4, 0.5f);
    }

    // Table entries are eight bytes, the routine and then its duration. A duration of 0 makes the
    // reaction run directly, once; a positive one leaves a marker on the character that runs it on
    // later steps too.
    void reaction_entry(uint32_t r, vaddr routine, int32_t duration) {
        write_u32(fs::step_reactions + 8 * r, routine);
        write_u32(fs::step_reactions + 8 * r + 4, static_cast<uint32_t>(duration));
    }
    void step(uint32_t foot = 1) { call(game::char_step_reactions, c_, foot); }
    // Walks the character's attachment list and returns the handler objects of the residue nodes,
    // not the nodes themselves. Other kinds of attachment may share the list, so the kind has to
    // be checked.
    std::vector<vaddr> residues() {
        std::vector<vaddr> list;
        for (vaddr n = read_u32(c_ + 0x2F4); n != 0; n = read_u32(n + 0x14)) {
            if (static_cast<int16_t>(read_u16(n + 0x1C)) == fs::residue_node_kind) list.push_back(read_u32(n + 0x10));
        }
        return list;
    }

    vaddr c_ = 0;
    // Height of the floor that the fake search reports; empty means there is no floor at any
    // height.
    std::optional<float> floor_;
    // The fake picker's answer, an index into the step_reactions table. It starts at -1, so a test
    // that sets no pick gets no new reaction.
    int32_t pick_ = -1;
    // Surface classes the fake picker was asked about, in call order; empty if the dispatcher
    // never got that far.
    std::vector<uint32_t> picked_;
    std::vector<std::pair<uint32_t, int32_t>> reactions_;  // (foot, strength)
    std::vector<std::pair<float, float>> probes_;          // (probe y, lowest y)
};

class Footsteps : public FootstepFixture {};
// Holds the cases that enter through a game dispatcher and run down into a real effect, in place
// of calling the effect routine itself.
class GroundImpactsRun : public FootstepFixture {};

// The step class is the index into the picker table, and the classes here run from 0 to 11. Types
// 200 and 5 share class 11, and the first of them is used further down as a character without a
// picker.
TEST_F(Footsteps, StepClassFollowsTheType) {
    const std::pair<uint8_t, uint32_t> cases[] = {{0, 0},    {4, 0},   {150, 0}, {16, 1}, {145, 1}, {43, 2},
                                                  {69, 3},   {75, 4},  {84, 5},  {54, 6}, {83, 6},  {165, 6},
                                                  {88, 7},   {123, 8}, {33, 9},  {121, 10}, {200, 11}, {5, 11}};
    for (auto [type, k] : cases) {
        write_u8(c_ + 0x04, type);
        EXPECT_EQ(U32(call(game::func_15141C0C, c_)), k) << int{type};
    }
}

// The room can override what the surface kind alone would give. Kind 10 is class 0 in room 1 but 6
// in room 47, and kind 7 is class 2 in room 1 but 5 in room 25.
TEST_F(Footsteps, SurfaceClassByRoomAndKind) {
    struct Case {
        uint32_t room, kind, klass;
    } const cases[] = {{47, 10, 6}, {66, 0, 7}, {39, 11, 8}, {25, 7, 5}, {2, 2, 7},  {3, 8, 4},  {2, 12, 7},
                       {20, 5, 5},  {1, 5, 9},  {1, 7, 2},   {1, 10, 0}, {1, 11, 1}, {1, 15, 3}, {1, 16, 9},
                       {1, 0, 9},   {1, 31, 9}};
    for (const Case& k : cases) {
        write_u32(fa::current_room, k.room);
        EXPECT_EQ(U32(call(game::func_15141CC0, k.kind)), k.klass) << k.room << "/" << k.kind;
    }
}

TEST_F(Footsteps, PickerAnswersBySurfaceClass) {
    // Answers are used up in order, so the two calls in room 4 see first a yes and then a no from
    // the player check, which turns the pick from 6 to 3.
    capture_answers(game::fn::player_entity_check, 0, 0, {1, 0});
    // Records 20 bytes from the third argument, enough for the five entity ids. The scripted
    // answers are one hit and one -1.
    capture_answers(game::fn::entity_list_test_for_player, 2, 20, {2, static_cast<uint32_t>(-1)});
    // Consecutive ids let the first and last recorded words, 40 and 44, show that the whole table
    // was handed over and not a part of it.
    for (uint32_t i = 0; i < 5; i++) write_u32(fs::splash_entity_ids + 4 * i, 40 + i);
    write_u32(fa::current_room, 4);
    EXPECT_EQ(S32(call(game::func_15146970, 1u, c_)), 6);
    EXPECT_EQ(S32(call(game::func_15146970, 1u, c_)), 3);
    // Outside room 4, class 1 has the fixed pick 1, so the room has to change before the table of
    // fixed answers is checked.
    write_u32(fa::current_room, 5);
    const std::pair<uint32_t, int32_t> fixed[] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {7, 15}, {8, 16}, {9, -1}, {200, -1}};
    for (auto [j, r] : fixed) EXPECT_EQ(S32(call(game::func_15146970, j, c_)), r) << j;
    // Class 6 depends on the entity test: the scripted hit of 2 gives pick 6, and the scripted -1
    // gives no reaction.
    EXPECT_EQ(S32(call(game::func_15146970, 6u, c_)), 6);
    EXPECT_EQ(S32(call(game::func_15146970, 6u, c_)), -1);
    const auto& tests = captured(game::fn::entity_list_test_for_player);
    // Exactly two calls also shows that none of the fixed classes above asks the entity test.
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].u32("count"), 5u);
    EXPECT_EQ(tests[0].word(0), 40u);
    EXPECT_EQ(tests[0].word(16), 44u);
}

TEST_F(Footsteps, NothingInAMultiplayerRoom) {
    write_u32(fs::step_reaction_pickers, picker);
    pick_ = 3;
    reaction_entry(3, reaction_fake, 0);
    reaction_entry(4, reaction_fake, 50);
    // The marker is placed before the room flag is set. The step must then keep both paths quiet:
    // reaction 3, which the picker would choose, and the residue of reaction 4 that is already
    // attached.
    call(game::char_step_residue_set, c_, 4u);
    write_u8(fa::mp_room_flag, 1);
    step();
    EXPECT_TRUE(picked_.empty());
    EXPECT_TRUE(reactions_.empty());
    call(game::char_step_residue_start, c_, 0u, 4u);
    EXPECT_EQ(residues().size(), 1u);
}

// Duration 0 is the direct path: the reaction runs inside the step with strength 0, and no marker
// is left to repeat it.
TEST_F(Footsteps, DirectReactionRunsOnceWithStrengthZero) {
    write_u32(fs::step_reaction_pickers, picker);
    pick_ = 3;
    reaction_entry(3, reaction_fake, 0);
    step(2);
    EXPECT_EQ(picked_, std::vector<uint32_t>{0});  // surface kind 10 outside the special rooms
    ASSERT_EQ(reactions_.size(), 1u);
    EXPECT_EQ(reactions_[0], std::make_pair(2u, 0));
    EXPECT_TRUE(residues().empty());
}

TEST_F(Footsteps, PickerMinusOneStillRunsTheResidues) {
    write_u32(fs::step_reaction_pickers, picker);
    reaction_entry(4, reaction_fake, 50);
    call(game::char_step_residue_set, c_, 4u);
    // The halfword at 0x0E is the marker's time left, and it becomes the strength of the reaction.
    // An odd value such as 17 cannot be mistaken for the table's duration of 50.
    write_u16(residues().at(0) + 0x0E, 17);
    pick_ = -1;
    step();
    ASSERT_EQ(reactions_.size(), 1u);
    EXPECT_EQ(reactions_[0], std::make_pair(1u, 17));
    // No picker for the class: the residues run all the same.
    write_u8(c_ + 0x04, 200);
    step();
    EXPECT_EQ(reactions_.size(), 2u);
}

TEST_F(Footsteps, ResidueMarkerIsMadeOnceAndRefreshed) {
    write_u32(fs::step_reaction_pickers, picker);
    pick_ = 5;
    reaction_entry(5, reaction_fake, 120);
    // This one step picks reaction 5, attaches its marker and then runs the residues, in that
    // order. If the residues ran first, the new reaction would wait until the next step.
    step();
    auto markers = residues();
    ASSERT_EQ(markers.size(), 1u);
    const vaddr m = markers[0];
    EXPECT_EQ(read_u8(m + 0x13), 50);
    EXPECT_EQ(read_u8(m + 0x0D) & 1, 1);
    // The marker's payload names the reaction to run and the character it belongs to.
    EXPECT_EQ(read_u32(m + 0x28), 5u);
    EXPECT_EQ(read_u32(m + 0x2C), c_);
    EXPECT_EQ(read_u8(m + 0x30), 7);
    EXPECT_EQ(read_u8(m + 0x31), 0);  // unset payload bytes come out zero
    // The new residue runs in the same step with its full time.
    ASSERT_EQ(reactions_.size(), 1u);
    EXPECT_EQ(reactions_[0].second, 120);
    // Runs the time down by hand. A second step with the same pick must put 120 back into the same
    // marker; adding a second one would run the reaction twice per step.
    write_u16(m + 0x0E, 40);
    step();
    EXPECT_EQ(residues(), std::vector<vaddr>{m});
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 0x0E)), 120);
    EXPECT_EQ(reactions_.back().second, 120);
    // The checked start refuses out-of-range classes and reactions and
    // durations of 0; a good one refreshes.
    write_u16(m + 0x0E, 40);
    reaction_entry(6, reaction_fake, 0);
    // In order: a class past the end, a reaction past the end, class 1 with a reaction that class
    // 0 accepts, and reaction 6 with its duration of 0. The time staying at 40 shows that each one
    // was turned away.
    for (auto [k, r] : {std::pair{12u, 5u}, {0u, 20u}, {1u, 5u}, {0u, 6u}}) call(game::char_step_residue_start, c_, k, r);
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 0x0E)), 40);
    call(game::char_step_residue_start, c_, 0u, 5u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 0x0E)), 120);
}

TEST_F(Footsteps, FootFloorWindowAndFeet) {
    const vaddr out = scratch, contact = scratch + 0x40;
    // Only feet 1 and 2 name a joint here. The value 0x100 has a low byte of 0 and is refused as
    // well.
    for (uint32_t foot : {0u, 3u, 0x100u}) {
        vec(out, -1.0f, -1.0f, -1.0f);
        EXPECT_EQ(call(game::char_foot_floor, out, c_, contact, foot), 0u) << foot;
        // A refusal must leave the output as it was, so the -1 written beforehand has to survive.
        EXPECT_EQ(vec(out)[0], -1.0f);
    }
    EXPECT_EQ(call(game::char_foot_floor, out, c_, 0u, 2u), 1u);
    // Joint n stands at (n, 1000 + n, -n), so the 23 shows that foot 2 uses joint 23. Without a
    // contact the answer is the joint's own position.
    EXPECT_EQ(vec(out), (std::array<float, 3>{23.0f, 1023.0f, -23.0f}));
    EXPECT_TRUE(probes_.empty());  // no contact: no floor test
    EXPECT_EQ(call(game::char_foot_floor, out, c_, contact, 1u), 1u);
    ASSERT_EQ(probes_.size(), 1u);
    // Joint 19 is at height 1019, so the search runs from 10 above it to 50 below it.
    EXPECT_EQ(probes_[0], std::make_pair(1029.0f, 969.0f));
    EXPECT_EQ(calls(game::fn::floor_contact_from_object), 1u);
    // One unit under the window's lower end of 969, so the foot counts as being in the air.
    floor_ = 968.0f;
    EXPECT_EQ(call(game::char_foot_floor, out, c_, contact, 1u), 0u);
}

// A lingering print of 120 ticks: debris while 115 or more are left, a print
// whose size follows the time left; none when the foot is in the air.
TEST_F(Footsteps, ResiduePrintsShrinkAndStopDebris) {
    write_u32(fs::step_reaction_pickers, picker);
    pick_ = 2;
    reaction_entry(2, 0x15146BB8, 120);  // footstep_print_plain
    // Scripted draws fix the random parts of the print. The unit draw of 0.5 gives the base size
    // 0.5 x 5 + 10 = 12.5, which the checks below multiply by the scaled time left.
    draws->script_u32({20, 5});
    draws->script_unit({0.5f});
    step();
    ASSERT_EQ(calls(game::fn::decal_on_surface), 1u);
    ASSERT_EQ(calls(game::fn::debris_burst_from_ranges), 1u);
    const auto& first = captured(game::fn::decal_on_surface)[0];
    // 120 ticks left times the size factor 0.5 is 60, so the print is 750 across.
    EXPECT_FLOAT_EQ(first.arg_float(7), 12.5f * 60.0f);
    EXPECT_EQ(first.byte(0x06), 11);
    EXPECT_EQ(captured(game::fn::debris_burst_from_ranges)[0].byte(0x34), 2);
    // One below the debris threshold of 115. With the pick at -1 the marker is not refreshed, so
    // 114 is what the reaction receives: the print is 12.5 x 57 and the debris count stays at 1.
    write_u16(residues().at(0) + 0x0E, 114);
    pick_ = -1;
    draws->script_u32({20, 5});
    draws->script_unit({0.5f});
    step();
    ASSERT_EQ(calls(game::fn::decal_on_surface), 2u);
    EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), 1u);
    EXPECT_FLOAT_EQ(captured(game::fn::decal_on_surface)[1].arg_float(7), 12.5f * 57.0f);
    floor_.reset();
    step();
    EXPECT_EQ(calls(game::fn::decal_on_surface), 2u);
    // Clearing the joint pointer leaves no foot to place, so no print may appear even though the
    // floor is back on the next line.
    write_u32(c_ + 0x1D4, 0);
    floor_ = 1000.0f;
    step();
    EXPECT_EQ(calls(game::fn::decal_on_surface), 2u);
}

TEST_F(Footsteps, PaletteDecalTemplateAndCall) {
    write_f32(fs::print_scales + 4, -1.0f);  // a negative product turns by 255
    draws->script_u32({60, 0x1FF});
    draws->script_unit({0.2f});
    // Foot 2 with strength 10 and a last argument of 1. The strength is far below 115, which is
    // why the test ends by expecting no debris.
    call(game::step_footprint, c_, 2u, 10u, 1u);
    ASSERT_EQ(calls(game::fn::decal_on_surface), 1u);
    const auto& d = captured(game::fn::decal_on_surface)[0];
    EXPECT_EQ(d.word(0x00), 0x0006F701u);
    EXPECT_EQ(d.half(0x04), 160);
    EXPECT_EQ(d.byte(0x06), 12);
    // From here on the checks cover the decal record byte by byte, so a field written at the wrong
    // width or offset shows up in its neighbour.
    EXPECT_EQ(d.byte(0x07), 0);
    EXPECT_EQ(d.word(0x08), 0u);
    EXPECT_EQ(d.byte(0x10), 255);
    for (uint32_t i = 0x11; i <= 0x15; i++) EXPECT_EQ(d.byte(i), 0xFF);
    EXPECT_EQ(d.half(0x16), 7);
    EXPECT_EQ(d.word(0x18), 0x003B0002u);
    EXPECT_EQ(d.word(0x1C), surface_word);
    EXPECT_EQ(d.byte(0x20), 0xFF);
    EXPECT_EQ(d.byte(0x21), 0);
    EXPECT_EQ(d.half(0x22), 40);
    EXPECT_EQ(d.half(0x24), 6);
    EXPECT_EQ(d.half(0x26), 0);
    // The unit draw 0.2 gives 0.2 x 5 + 10 = 11. Strength 10 times the size factor 0.5 is 5, so
    // both sides of the print are 55.
    const float s = (0.2f * 5.0f + 10.0f) * 5.0f;
    // The position mixes two sources: x and z come from joint 23, while the height is the floor's
    // 1000 and not the joint's 1023. After the two sizes come the turn of 255 and the 1 that
    // mirrors foot 2.
    const std::vector<uint32_t> want = {game::float_bits(23.0f), game::float_bits(1000.0f), game::float_bits(-23.0f),
                                        game::float_bits(s), game::float_bits(s), 255u, 1u, 3u, 1u, 0u, 0xFFu, 1u};
    EXPECT_EQ(d.u32("motion"), 0u);
    EXPECT_EQ(d.u32("end"), 0u);
    EXPECT_EQ(std::vector<uint32_t>(d.args.begin() + 4, d.args.begin() + 16), want);
    EXPECT_EQ(read_u16(d.address("packed")), 1);  // the contact's triangle
    EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), 0u);
}

TEST_F(Footsteps, HookedAndSetPrintsPickTheirSprites) {
    write_u32(fs::hook_a_set, set_routine);
    write_u32(fs::hooked_set, set_routine);
    // Each of these prints reads its own pair of factors, so all four pairs are filled before the
    // loop.
    for (vaddr k : {fs::print_set10_scales, fs::print_hook_a_scales, fs::print_hook_b_scales, fs::print_hooked_scales}) {
        write_f32(k, 1.0f);
        write_f32(k + 4, 1.0f);
    }
    struct Case {
        recomp_func_t* routine;
        uint8_t sprite;
        int debris;  // kind, -1 none
    } const cases[] = {{game::footstep_print_set10, 10, -1},
                       {game::footstep_print_hook_a, 33, 0},
                       {game::step_footprint_hooked, 33, 11},
                       {game::step_footprint_alt, 12, 2}};
    for (const Case& k : cases) {
        // Capturing again starts the count and the records afresh, which lets each round expect
        // exactly one decal at index 0.
        capture(game::fn::decal_on_surface, 0, 0x28);
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        // Strength 120 is above the debris threshold, so a count of 0 means that the routine has
        // no debris at all, not that the strength was too low.
        call(k.routine, c_, 1u, 120u);
        ASSERT_EQ(calls(game::fn::decal_on_surface), 1u);
        EXPECT_EQ(captured(game::fn::decal_on_surface)[0].byte(0x06), k.sprite);
        EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), k.debris < 0 ? 0u : 1u);
        if (k.debris >= 0) {
            EXPECT_EQ(captured(game::fn::debris_burst_from_ranges)[0].byte(0x34), k.debris);
        }
    }
    // Hook b's set routine: the one at 0x8008FD1C; debris kind 6 after the print.
    write_u32(fs::hook_b_set, set_routine);
    capture(game::fn::debris_burst_from_ranges, 1, 0x44);
    // 115 is the lowest strength that still throws debris, so this call also pins the edge of the
    // threshold.
    call(game::footstep_print_hook_b, c_, 1u, 115u);
    EXPECT_EQ(captured(game::fn::debris_burst_from_ranges).at(0).byte(0x34), 6);
}

TEST_F(Footsteps, DebrisBurstDescriptor) {
    const vaddr p = vec(scratch, 1.0f, 2.0f, 3.0f);
    write_f32(fs::debris_chunk_floats, 7.0f);
    write_f32(fs::debris_chunk_floats + 4, 8.0f);
    // The burst receives two records and a capture copies just one, so the wrapper is called twice
    // with the same arguments: first for the eight bytes of angle ranges, then for the 0x44-byte
    // description.
    capture(game::fn::debris_burst_from_ranges, 0, 8);
    // The kind is passed as 0x104 but lands in the description as the byte 4, so only its low byte
    // counts.
    call(game::debris_burst_wrap, 0x104u, p, surface_word, game::float_bits(2.0f), game::float_bits(4.0f));
    const auto& angles = captured(game::fn::debris_burst_from_ranges).at(0);
    EXPECT_EQ(angles.shalf(0), 0);
    EXPECT_EQ(angles.shalf(2), 255);
    EXPECT_EQ(angles.shalf(4), -25);
    EXPECT_EQ(angles.shalf(6), 10);
    EXPECT_EQ(angles.address("collision"), 0u);
    EXPECT_EQ(angles.u32("tag"), 0xFFu);
    EXPECT_EQ(angles.u32("group"), 1u);
    capture(game::fn::debris_burst_from_ranges, 1, 0x44);
    call(game::debris_burst_wrap, 0x104u, p, surface_word, game::float_bits(2.0f), game::float_bits(4.0f));
    const auto& d = captured(game::fn::debris_burst_from_ranges).at(0);
    // The position comes first. The fourth number is 2.5 times the first float argument, 2 giving
    // 5, and the eighth is 3 times the second, 4 giving 12. The 7 and 8 are the two chunk floats
    // set above.
    const float reals[] = {1, 2, 3, 5, 4, 7, 8, 12, 14};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(d.real(4 * i), reals[i]) << i;
    const int16_t halves[] = {3, 3, 3, 1, 9, 15, 180, 75};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(d.shalf(0x24 + 2 * i), halves[i]) << i;
    EXPECT_EQ(d.byte(0x34), 4);
    EXPECT_EQ(d.byte(0x35), 0);
    EXPECT_EQ(d.real(0x38), 0.0f);
    EXPECT_EQ(d.shalf(0x3C), 12);
    EXPECT_EQ(d.shalf(0x3E), 21);
    EXPECT_EQ(d.word(0x40), surface_word);
}

TEST_F(Footsteps, LitBurstNeedsJointsAndAFoot) {
    // Six different values, 0.5 to 5.5, so that each one can be recognised at the offset where it
    // lands in the record.
    for (uint32_t i = 0; i < 6; i++) write_f32(fs::lit_burst_floats + 4 * i, 0.5f + i);
    // Foot 3 names no joint, so this call must add nothing; the count of 1 below belongs to the
    // call for foot 1.
    call(game::footstep_lit_burst, c_, 3u, 0u);
    floor_.reset();  // no floor needed
    call(game::footstep_lit_burst, c_, 1u, 0u);
    ASSERT_EQ(calls(game::fn::lit_pair_burst_random), 1u);
    const auto& d = captured(game::fn::lit_pair_burst_random)[0];
    EXPECT_EQ(d.word(0x00), 5u);
    EXPECT_EQ(d.word(0x04), 22u);
    EXPECT_EQ(d.real(0x08), 19.0f);
    // The burst sits at the joint's own height of 1019, since no floor is looked for.
    EXPECT_EQ(d.real(0x0C), 1019.0f);
    EXPECT_EQ(d.real(0x10), -19.0f);
    EXPECT_EQ(d.real(0x14), 0.5f);
    EXPECT_EQ(d.real(0x18), 1.5f);
    EXPECT_EQ(d.shalf(0x1C), 0);
    EXPECT_EQ(d.shalf(0x1E), 255);
    EXPECT_EQ(d.shalf(0x20), -20);
    EXPECT_EQ(d.shalf(0x22), 14);
    EXPECT_EQ(d.real(0x24), 6.0f);
    EXPECT_EQ(d.real(0x28), 3.0f);
    EXPECT_EQ(d.real(0x2C), 2.5f);
    EXPECT_EQ(d.real(0x38), 5.5f);
    EXPECT_EQ(d.byte(0x3C), 3);
    EXPECT_EQ(d.byte(0x3D), 0);
    EXPECT_EQ(d.shalf(0x3E), 25);
    EXPECT_EQ(d.shalf(0x40), 25);
    EXPECT_EQ((std::vector<uint32_t>{d.u32("variant"), d.u32("tag"), d.u32("group")}),
              (std::vector<uint32_t>{0, 255, 1}));
    EXPECT_TRUE(probes_.empty());
    // Without joints there is no place for the burst, and the count stays at 1.
    write_u32(c_ + 0x1D4, 0);
    call(game::footstep_lit_burst, c_, 1u, 0u);
    EXPECT_EQ(calls(game::fn::lit_pair_burst_random), 1u);
}

TEST_F(Footsteps, RoomSplashByStrengthAndCoin) {
    // Odd draw: a surface mark of the room's variant at the floor under the foot.
    draws->script_u32({1, 50, 20});
    draws->script_unit({0.5f});
    // Strength 71 is the lowest that throws debris in this routine; the second half uses 70 to
    // show the other side of the edge.
    call(game::footstep_room_splash, c_, 1u, 71u);
    ASSERT_EQ(calls(game::fn::debris_burst_from_ranges), 1u);
    EXPECT_EQ(captured(game::fn::debris_burst_from_ranges)[0].byte(0x34), 9);
    ASSERT_EQ(calls(game::fn::splat_on_surface), 1u);
    const auto& s = captured(game::fn::splat_on_surface)[0];
    EXPECT_EQ(s.u32("kind"), 9u);
    EXPECT_EQ(s.arg_float(1), 15.0f);
    // 100 plus the second draw of 50. The sprite burst further down follows the same pattern, 100
    // plus 7 for its shade.
    EXPECT_EQ(s.u32("alpha"), 150u);
    EXPECT_EQ(read_u16(s.address("triangle")), 1);
    EXPECT_EQ(read_f32(s.address("position") + 4), 1000.0f);
    EXPECT_EQ((std::vector<uint32_t>(s.args.begin() + 5, s.args.begin() + 11)), (std::vector<uint32_t>{100, 1, 1, 0, 255, 1}));
    // Even draw, strength 70: no debris, a sprite burst.
    draws->script_u32({2, 7});
    draws->script_unit({0.25f});
    call(game::footstep_room_splash, c_, 1u, 70u);
    // Still the one burst from the first call, as strength 70 adds none.
    EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), 1u);
    ASSERT_EQ(calls(game::fn::sprite_burst_random), 1u);
    const auto& b = captured(game::fn::sprite_burst_random)[0];
    EXPECT_EQ(b.arg_float(1), 7.0f);
    EXPECT_EQ(b.u32("shade"), 107u);
    EXPECT_EQ((std::vector<uint32_t>{b.u32("bright"), b.u32("tag"), b.u32("group")}), (std::vector<uint32_t>{1, 255, 1}));
}

TEST_F(Footsteps, SplashRingAndItsPieces) {
    // Foot 0 has no joint, so no ring is started.
    call(game::step_splash_ring, c_, 0u, 0u);
    EXPECT_EQ(calls(game::fn::ring_spawn_callback), 0u);
    draws->script_u32({21});
    draws->script_unit({0.5f});
    call(game::step_splash_ring, c_, 2u, 0u);
    ASSERT_EQ(calls(game::fn::ring_spawn_callback), 1u);
    const auto& r = captured(game::fn::ring_spawn_callback)[0];
    EXPECT_EQ(r.arg_float(0), 23.0f);
    // The ring is centred on joint 23 itself, at 1023 and not at the floor's 1000. Its arguments
    // also carry the address of the callback that the second half of the test runs directly.
    EXPECT_EQ(r.arg_float(1), 1023.0f);
    EXPECT_EQ(r.arg_float(2), -23.0f);
    EXPECT_EQ(r.arg_float(3), 5.5f);
    EXPECT_EQ((std::vector<uint32_t>(r.args.begin() + 4, r.args.begin() + 12)),
              (std::vector<uint32_t>{0, 255, 15, fs::splash_ring_callback, 0, 0, 0, 255}));

    write_f32(fs::splash_gravity, -2.0f);
    write_f32(fs::splash_speed_scale, 0.5f);
    write_f32(fs::splash_tail, 0.75f);
    const vaddr effect = 0x80380000;
    // The effect block is plain memory that may hold old data. Clearing it makes sure that the
    // value read at 0xA8 at the end was written by the callback.
    for (vaddr a = effect; a < effect + 0xB0; a += 4) write_u32(a, 0);
    // The fake hands back the address of that block, so the callback has a real effect to write
    // its tail value into after the template call.
    capture(game::fn::effect_from_template_std, 0, 0x70, effect);
    draws->script_u32({0x13, 200, 5, 1, 0});
    draws->script_unit({0.0f, 0.5f});
    // Calls the ring callback for one point at angle 64. The last argument, 0x42, must come out
    // again as the tag of the piece.
    EXPECT_EQ(ring_point(game::ring_cb_step_splash, {1, 2, 3}, {0, 0, 0}, 64, 0, 10.0f, 0.0f, 0, 0x42), 1u);
    ASSERT_EQ(calls(game::fn::effect_from_template_std), 1u);
    const auto& t = captured(game::fn::effect_from_template_std)[0];
    EXPECT_EQ(t.word(0x00), 0x00200005u);
    EXPECT_EQ(t.half(0x08), 0x0E03);
    EXPECT_EQ(t.shalf(0x0A), 23);
    EXPECT_EQ(t.word(0x14), 0x400B6AFFu);
    EXPECT_EQ(t.word(0x18), 0xB0A02A00u | 199u);
    EXPECT_EQ(t.half(0x1C), 0xFF29);
    EXPECT_EQ(t.real(0x24), -2.0f);
    EXPECT_EQ(t.real(0x28), 101.0f);
    EXPECT_EQ(t.real(0x2C), 101.0f);
    EXPECT_EQ((std::array<float, 3>{t.real(0x30), t.real(0x34), t.real(0x38)}), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(t.word(0x3C), 0u);  // unset bytes are zero
    EXPECT_EQ(t.word(0x58), 0x0E45u);
    EXPECT_EQ(t.word(0x60), 0x03030AFFu);
    EXPECT_EQ(t.word(0x64), 0u);
    // Speed (0.5 * 396 + 202) * 0.5 = 200 at pitch 5 - 11 = -6 along angle 64.
    const float vx = t.real(0x48), vy = t.real(0x4C), vz = t.real(0x50);
    EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 200.0f, 0.5f);
    // Angle 64 points along x; the negative pitch lifts the piece.
    EXPECT_GT(vx, 190.0f);
    // With 256 units to a turn, 6 units are about 8.4 degrees. At speed 200 that gives roughly 29
    // upwards and 198 along x, so both bounds leave room for rounding but not for a wrong angle or
    // sign.
    EXPECT_GT(vy, 20.0f);
    EXPECT_NEAR(vz, 0.0f, 0.5f);
    EXPECT_EQ((std::vector<uint32_t>{t.u32("kind"), t.u32("payload"), t.u32("tag"), t.u32("group")}),
              (std::vector<uint32_t>{1, 4, 0x42, 1}));
    // Written into the effect after it was made, so it appears in the returned block and not in
    // the captured template.
    EXPECT_EQ(read_f32(effect + 0xA8), 0.75f);
}

// The character behaviour's step cue into the real dispatcher and print.
TEST_F(GroundImpactsRun, StepForwarderLeavesAPrint) {
    write_u32(fs::step_reaction_pickers, picker);
    pick_ = 1;
    // Duration 0 makes the print run directly with strength 0. The size is multiplied by the
    // strength, which is why it comes out as 0 while the decal is still made.
    reaction_entry(1, 0x15146BB8, 0);
    write_u32(game::behaviour_frame::current_character, c_);
    write_u32(game::behaviour_frame::current_command_word, 2);
    game::fn::func_15071DC8(rdram, &ctx, 0u);  // the event kind, which this forwarder does not read
    ASSERT_EQ(calls(game::fn::decal_on_surface), 1u);
    // Foot 2: joint 23, mirrored; strength 0 makes a zero-sized print.
    const auto& d = captured(game::fn::decal_on_surface)[0];
    EXPECT_EQ(d.arg_float(4), 23.0f);
    EXPECT_EQ(d.u32("flip"), 1u);
    EXPECT_EQ(d.arg_float(7), 0.0f);
}

// The kill-by-type dispatcher's type 58 into the real floor splat.
TEST_F(GroundImpactsRun, TypeDeathDispatchLeavesTheFloorSplat) {
    // Index 3 is the argument holding the splat's position, three floats long, so the real at 4 is
    // its height.
    capture(game::fn::splat_random_on_surface, 3, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::ring_effect_burst, 0, 108);
    write_u8(c_ + 0x04, 58);
    // A height unlike the fixture's 1000, so that the splat's 5 can only have come from the floor
    // search.
    floor_ = 5.0f;
    call(game::func_1507D754, c_);
    ASSERT_EQ(calls(game::fn::splat_random_on_surface), 1u);
    EXPECT_EQ(captured(game::fn::splat_random_on_surface)[0].real(4), 5.0f);
    ASSERT_EQ(calls(game::fn::ring_effect_burst), 1u);
    EXPECT_EQ(captured(game::fn::ring_effect_burst)[0].real(0x3C), 40.0f);
    EXPECT_EQ(calls(game::fn::simple_object_with_payload), 1u);
}

TEST_F(Footsteps, ClassProbesPickTheirJoints) {
    const vaddr out = scratch;
    struct Case {
        uint32_t foot, a, b;
    } const cases[] = {{4, 23, 25}, {5, 20, 22}, {6, 12, 12}, {7, 16, 16}, {0, 16, 16}, {0x104, 23, 25}};
    for (const Case& k : cases) {
        EXPECT_EQ(call(game::char_foot_floor_a, out, c_, 0u, k.foot), 1u);
        EXPECT_EQ(vec(out)[0], static_cast<float>(k.a)) << k.foot;
        EXPECT_EQ(call(game::char_foot_floor_b, out, c_, 0u, k.foot), 1u);
        EXPECT_EQ(vec(out)[0], static_cast<float>(k.b)) << k.foot;
    }
    EXPECT_TRUE(probes_.empty());
    // With a contact: 10 above to 50 below joint 25 (y 1025).
    EXPECT_EQ(call(game::char_foot_floor_b, out, c_, scratch + 0x40, 4u), 1u);
    EXPECT_EQ(probes_.back(), std::make_pair(1035.0f, 975.0f));
    // One below the window's lower end of 975, so the probe must now fail.
    floor_ = 974.0f;
    EXPECT_EQ(call(game::char_foot_floor_b, out, c_, scratch + 0x40, 4u), 0u);
    // Surface classes 0 and 1 give the routine's own reaction, 17 or 18; the other classes tried
    // give -1, no reaction.
    const std::pair<uint32_t, int32_t> picks[] = {{0, 17}, {1, 17}, {2, -1}, {9, -1}};
    for (auto [j, r] : picks) {
        EXPECT_EQ(S32(call(game::step_pick_17, j, c_)), r);
        EXPECT_EQ(S32(call(game::step_pick_18, j, c_)), r < 0 ? -1 : 18);
    }
}

TEST_F(Footsteps, ClassFootprintDebrisFrom76) {
    // Factors other than 1 and other than halves of the 2.0, so that a
    // dropped, inverted or doubled factor shows.
    write_f32(game::footstep_probe_data::print_size, 0.75f);
    write_f32(game::footstep_probe_data::print_turn, 1.5f);
    write_f32(game::footstep_probe_data::debris_speed, 0.75f);
    floor_ = 1000.0f;
    // 75 and 76 stand on either side of this print's debris threshold. A time of 0 still makes a
    // decal, with size 0.
    for (auto [t, debris] : {std::pair{75u, 0u}, {76u, 1u}, {0u, 0u}}) {
        capture(game::fn::decal_on_surface, 0, 0x28);
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        draws->script_unit({0.0f});
        call(game::step_footprint_b, c_, 5u, t);
        ASSERT_EQ(calls(game::fn::decal_on_surface), 1u) << t;
        const auto& d = captured(game::fn::decal_on_surface)[0];
        EXPECT_EQ(d.byte(0x06), 11);
        // For 76 this is 10 x 76 x 0.75 x 2 = 1140. The unit draw of 0 keeps the random part out
        // of it.
        EXPECT_EQ(d.arg_float(7), 15.0f * static_cast<float>(t));  // (0 x 5 + 10) x t x 0.75 x 2
        EXPECT_EQ(d.arg_float(4), 22.0f);                           // joint 22 for foot 5
        EXPECT_EQ(d.u32("angle"), 135u);                            // facing 90 x 1.5
        ASSERT_EQ(calls(game::fn::debris_burst_from_ranges), debris) << t;
        if (debris != 0) {
            const auto& b = captured(game::fn::debris_burst_from_ranges)[0];
            // The debris wrapper multiplies its two float arguments by 2.5 and 3. What this print
            // passed in is therefore 3.232 and the debris speed factor of 0.75.
            EXPECT_FLOAT_EQ(b.real(0x0C), 2.5f * 3.232f);
            EXPECT_FLOAT_EQ(b.real(0x1C), 3.0f * 0.75f);
        }
    }
    floor_.reset();
    capture(game::fn::decal_on_surface, 0, 0x28);
    call(game::step_footprint_b, c_, 5u, 200u);
    EXPECT_EQ(calls(game::fn::decal_on_surface), 0u);
}

TEST_F(Footsteps, JointSplatSizeShadeJointAndDebris) {
    namespace pd = game::footstep_probe_data;
    write_f32(pd::splat_size_a, 0.25f);
    write_f32(pd::splat_size_b, 3.0f);
    write_f32(pd::splat_shade, 2.0f);  // facing 90: shade 180
    write_f32(pd::splat_debris_speed, 0.5f);
    struct Case {
        uint32_t kind;
        int32_t amount;
        float joint;
        uint32_t debris;
    } const cases[] = {{5, 75, 20, 0}, {5, 76, 20, 1}, {4, 10, 23, 0}, {6, 10, 12, 0},
                       {0, 10, 16, 0}, {7, 10, 16, 0}, {0x105, 10, 20, 0}, {5, -10, 20, 0}};
    for (const Case& k : cases) {
        capture(game::fn::decal_on_surface, 0, 0x28);
        capture(game::fn::debris_burst_from_ranges, 1, 0x44);
        draws->script_unit({0.0f});
        call(game::joint_splat_effect, c_, k.kind, static_cast<uint32_t>(k.amount));
        ASSERT_EQ(calls(game::fn::decal_on_surface), 1u) << k.kind << "/" << k.amount;
        const auto& d = captured(game::fn::decal_on_surface)[0];
        EXPECT_EQ(d.byte(0x06), 11);
        EXPECT_FLOAT_EQ(d.arg_float(7), 7.5f * static_cast<float>(k.amount));  // (0 x 5 + 10) x amount x 0.25 x 3
        EXPECT_EQ(d.arg_float(4), k.joint) << k.kind;
        EXPECT_EQ(d.u32("angle"), 180u);
        ASSERT_EQ(calls(game::fn::debris_burst_from_ranges), k.debris) << k.amount;
        if (k.debris != 0) {
            const auto& b = captured(game::fn::debris_burst_from_ranges)[0];
            EXPECT_FLOAT_EQ(b.real(0x0C), 2.5f * 3.232f);
            EXPECT_FLOAT_EQ(b.real(0x1C), 3.0f * 0.5f);
        }
    }
    // No floor within +10/-50 of the joint, or no joints at all: nothing.
    capture(game::fn::decal_on_surface, 0, 0x28);
    capture(game::fn::debris_burst_from_ranges, 1, 0x44);
    floor_.reset();
    call(game::joint_splat_effect, c_, 5u, 200u);
    floor_ = 1000.0f;
    // Kept so that the joints can be put back after the call that must find none.
    const vaddr joints = read_u32(c_ + 0x1D4);
    write_u32(c_ + 0x1D4, 0);
    call(game::joint_splat_effect, c_, 5u, 200u);
    write_u32(c_ + 0x1D4, joints);
    EXPECT_EQ(calls(game::fn::decal_on_surface), 0u);
    EXPECT_EQ(calls(game::fn::debris_burst_from_ranges), 0u);
}

TEST_F(Footsteps, ScriptTestsRewriteTwoFlagGroups) {
    namespace pd = game::footstep_probe_data;
    std::vector<std::pair<uint32_t, uint32_t>> sent;  // (command, owner)
    std::map<uint32_t, uint32_t> answers;
    // Answers by command number and notes each question with its owner. The order matters to the
    // checks below, so every call is appended, even one that is answered with 0.
    neighbours.fake(game::fn::script_command_call_a, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::script_command_call_a);
        EXPECT_EQ(received.u32("count"), 1u);
        EXPECT_EQ(received.u32("first"), 6u);
        // The owner: one further word, as the first says, past the declared three.
        sent.push_back({received.u32("word"), received.raw().args[3]});
        c->r2 = answers[received.u32("word")];
    });
    // Two groups of bits in one word: 0x1010 is set when test A or B holds, 0x01000000 when the
    // third does. Any answer other than 0 counts as true, hence the 2, 5 and 7.
    struct Case {
        uint32_t a, b, third, before, after;
        size_t sent;
    } const cases[] = {
        {1, 0, 0, 0x00000000, 0x00001010, 2},  // B not asked when A holds
        {0, 7, 0, 0x01001010, 0x00001010, 3},
        {0, 0, 0, 0xFFFFFFFF, 0xFEFFEFEF, 3},  // turning false clears; other bits kept
        {0, 0, 5, 0x00000001, 0x01000001, 3},
        {2, 0, 1, 0x00000010, 0x01001010, 2},
    };
    const vaddr r = scratch + 0x100;
    for (const Case& k : cases) {
        sent.clear();
        answers = {{0x4063, k.a}, {0x4001, k.b}, {0x4069, k.third}};
        // The starting word contains bits the routine must set, clear or leave alone. From
        // 0xFFFFFFFF with all tests false, exactly 0x01001010 is removed, giving 0xFEFFEFEF.
        write_u32(r + 0x84, k.before);
        call(game::object_flags_from_script_tests, r);
        EXPECT_EQ(read_u32(r + 0x84), k.after) << std::hex << k.before;
        ASSERT_EQ(sent.size(), k.sent);
        EXPECT_EQ(sent.front(), std::make_pair(0x4063u, 0x2000u));
        // Three questions mean that A was false and B was asked between the other two, with an
        // owner of its own.
        if (k.sent == 3) {
            EXPECT_EQ(sent[1], std::make_pair(0x4001u, 0x9000u));
        }
        EXPECT_EQ(sent.back(), std::make_pair(0x4069u, 0x2000u));
    }
}

TEST_F(Footsteps, FootDustArcMarkAndParticles) {
    namespace dd = game::foot_dust_data;
    capture(game::fn::ring_step_spawn_callback, 0, 0);
    capture(game::fn::effect_class4_create, 0, 0);
    const vaddr particle = 0x80380000;
    // Covers the offset 0x170 read at the end, so the height found there must have been written
    // during the call.
    for (vaddr a = particle; a < particle + 0x180; a += 4) write_u32(a, 0);
    capture(game::fn::particle_spawn_simple, 0, 0x7C, particle);
    write_f32(dd::arc_user_scale, 0.5f);
    write_f32(dd::squash, 0.75f);
    write_f32(dd::gravity, -3.0f);
    write_f32(dd::size_base, 2.0f);
    write_f32(dd::size_range, 4.0f);
    write_f32(c_ + 0x150, 3.0f);  // mean scale 2
    // The high byte of the halfword is the facing. A quarter turn of 64 added to 16 gives the
    // arc's start of 80.
    write_u16(c_ + 0x76, 0x1000);  // facing byte 16: the arc starts at 80
    // Sides 0 and 3 name no joint, and after them side 1 is tried without any joints. None of the
    // three calls may start an arc, a mark or a particle.
    for (uint32_t bad : {0u, 3u}) call(game::foot_dust_effect, c_, bad, 0u);
    write_u32(c_ + 0x1D4, 0);
    call(game::foot_dust_effect, c_, 1u, 0u);
    EXPECT_EQ(calls(game::fn::ring_step_spawn_callback) + calls(game::fn::effect_class4_create) +
                  calls(game::fn::particle_spawn_simple),
              0u);
    // The dust needs its joints again. This has to be the address of the fixture's joint array, or
    // the positions checked below would not follow the joint numbers.
    write_u32(c_ + 0x1D4, 0x80310000);
    draws->script_u32({2, 64, 3});  // 7 particles; the first at angle 64 with life 33
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f});
    call(game::foot_dust_effect, c_, 1u, 0u);
    // A draw of 0 gives the smallest count here, five particles, so the two calls add up to 7 + 5.
    draws->script_u32({0});
    call(game::foot_dust_effect, c_, 2u, 0u);
    const auto& arcs = captured(game::fn::ring_step_spawn_callback);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].arg_float(0), 24.0f);  // joint 24 for side 1
    EXPECT_EQ(arcs[0].arg_float(1), 10.0f);  // at the floor height
    // The radius is 70 times the mean scale of 2. The 70 further on in the arguments is that
    // radius times the arc factor of 0.5.
    EXPECT_EQ(arcs[0].arg_float(3), 140.0f);
    EXPECT_EQ((std::vector<uint32_t>(arcs[0].args.begin() + 4, arcs[0].args.begin() + 12)),
              (std::vector<uint32_t>{80, 16, 8, 0, 0, game::float_bits(70.0f), 0, 0xFF}));
    EXPECT_EQ(arcs[1].arg_float(0), 21.0f);
    EXPECT_EQ(arcs[1].u32("start"), 80u);
    // Side 2 starts at the same angle as side 1 but steps by -16, so its arc sweeps the opposite
    // way.
    EXPECT_EQ(S32(arcs[1].u32("step")), -16);  // the other way round
    const auto& mark = captured(game::fn::effect_class4_create)[0];
    // The mark lies under joint 24 at height 12, two above the arc's 10; the particles start at
    // that same height.
    EXPECT_EQ((std::vector<uint32_t>(mark.args.begin(), mark.args.begin() + 9)),
              (std::vector<uint32_t>{0xFFFFFFFFu, 24, 12, static_cast<uint32_t>(-24), 8, 21, 0, 0xFF, 0}));
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 7u + 5u);
    const auto& t = captured(game::fn::particle_spawn_simple)[0];
    // With these numbers the size is 3 x 2 x 1.5 = 9 and the speed 4 x 9 x 2 = 72. The speed is
    // expected twice, once along x and once doubled upwards.
    const float size = (0.25f * 4.0f + 2.0f) * 2.0f * 1.5f, v = (0.5f * 4.0f + 2.0f) * 9.0f * 2.0f;
    EXPECT_EQ(t.real(0x00), size);
    EXPECT_EQ(t.real(0x04), 0.75f);
    EXPECT_EQ(t.real(0x0C), size);
    // Unit draws of 0, 0.5 and 1 spread the three turns over the full range of 0 to 360 degrees.
    EXPECT_EQ(t.real(0x10), 0.0f);
    EXPECT_EQ(t.real(0x14), 180.0f);
    EXPECT_EQ(t.real(0x18), 360.0f);
    // Angle 64: a quarter turn, all along x.
    EXPECT_NEAR(t.real(0x28), 24.0f + 140.0f, 1e-3f);
    EXPECT_EQ(t.real(0x2C), 12.0f);
    EXPECT_NEAR(t.real(0x30), -24.0f, 1e-3f);
    EXPECT_NEAR(t.real(0x34), v, 1e-3f);
    EXPECT_EQ(t.real(0x38), 2.0f * v);
    EXPECT_EQ(t.real(0x40), 25.0f);
    EXPECT_EQ(t.real(0x44), -25.0f);
    EXPECT_EQ(t.real(0x4C), -3.0f);
    EXPECT_EQ(t.word(0x50), 0x29E9u);
    // The life sits in the upper half of the word: 30 plus the draw of 3 is 33.
    EXPECT_EQ(t.word(0x54), (33u << 16) | 5u);
    EXPECT_EQ(t.word(0x60), 0xFF010000u);
    EXPECT_EQ(t.byte(0x6A), 1);
    EXPECT_EQ(t.word(0x6C), c_);
    EXPECT_EQ(t.byte(0x70), 7);
    EXPECT_EQ(t.word(0x72), (16u << 16) | 15u);
    EXPECT_EQ((std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 6)), (std::vector<uint32_t>{3, 0xFF, 4, 0xFF, 0}));
    // The arc's floor height is stored in the particle after it was spawned, so it is read from
    // the returned block and not from the captured template.
    EXPECT_EQ(read_f32(particle + 0x170), 10.0f);
}

} // namespace
